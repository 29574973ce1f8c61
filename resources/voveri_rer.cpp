// The separate resource module VoveriRer.so: a library of nothing but
// resources, which the component loads by name and prefers to its own. It
// exports the table under the name that LoadLibrary looks for
// (kResourceTableSymbol).
#include "resources/rivoza_resources.h"

extern "C" const ResourceTable* RivozaResourceTable() { return &RivozaResources(); }
