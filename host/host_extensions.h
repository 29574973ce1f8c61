// What a host has asked of the component beyond the dialog's own options.
//
// A host declares extensions by name through the exported SetHostExtension
// before it opens the dialog; the application object keeps them for as long
// as the component is loaded, and every stitch of the dialogs opened later
// follows them. The dialog itself shows nothing of them.
#pragma once

#include <string_view>

struct HostExtensions {
  // "cylindrical" 1: a projected stitch keeps the panorama on the cylinder
  // (CylinderMode::kKeep) instead of going back to the plane after each
  // join phase.
  bool cylindrical = false;
  // "handover32" 1: the host's result images take panoramas beyond the
  // 16-bit sizes through the extension slots Allocate32 and WriteRows32.
  bool handover32 = false;
};

// Sets the extension called name (compared whole and case-sensitively) to
// value. False, with extensions unchanged, for a name the component does
// not know or a value outside the ones it takes.
bool SetHostExtensionValue(HostExtensions* extensions, std::string_view name, long long value);
