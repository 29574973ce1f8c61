// A resource module for the tests: a translation that has some of the
// strings of the program's own table and one of its own.
#include "platform/resource.h"

namespace {

const StringResource kStrings[] = {
    {1, "Panorama"},
    {7, "Only in the module"},
};

const ResourceTable kTable = {kResourceTableVersion, "TestResources", kStrings, {}, {}};

}  // namespace

extern "C" const ResourceTable* RivozaResourceTable() { return &kTable; }
