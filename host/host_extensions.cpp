/*
 * Sets one named field of HostExtensions from a fixed table in which each entry gives a name, an
 * inclusive range of values and a function that stores the value; a lookup walks the table, checks
 * the range, then stores.
 */
#include "host/host_extensions.h"

namespace {

// One extension: its name, the values it takes and where it goes.
struct ExtensionEntry {
  const char* name;
  long long lowest;
  long long highest;
  void (*store)(HostExtensions* extensions, long long value);
};

constexpr ExtensionEntry kExtensions[] = {
    {"cylindrical", 0, 1,
     [](HostExtensions* extensions, long long value) { extensions->cylindrical = value != 0; }},
    {"handover32", 0, 1,
     [](HostExtensions* extensions, long long value) { extensions->handover32 = value != 0; }},
};

}  // namespace

bool SetHostExtensionValue(HostExtensions* extensions, std::string_view name, long long value) {
  for (const ExtensionEntry& entry : kExtensions) {
    if (name != entry.name) continue;
    // The range is inclusive and both entries take only 0 or 1, so 2 is refused with nothing
    // stored; the first entry whose name matches decides.
    if (value < entry.lowest || value > entry.highest) return false;
    entry.store(extensions, value);
    return true;
  }
  return false;
}
