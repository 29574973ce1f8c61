// The reader of the shell's file list on any bytes: what it accepts is a
// list of non-empty names, each ended by a NUL, closed by an empty name,
// and no longer than the block could make it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "grid/drag_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string list = "left over";
  if (!ReadFileDropList(data, size, &list)) {
    if (!list.empty()) std::abort();
    return 0;
  }
  if (list.empty() || list.back() != '\0') std::abort();
  // The closing empty name is the first empty one.
  if (list.find(std::string("\0\0", 2)) != std::string::npos &&
      list.find(std::string("\0\0", 2)) != list.size() - 2) {
    std::abort();
  }
  if (list.size() > 1 && list[0] == '\0') std::abort();
  // A wide character becomes at most three bytes of UTF-8 (a pair, four).
  if (list.size() > 2 * size + 1) std::abort();
  return 0;
}
