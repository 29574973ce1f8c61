// Rivoza's own resources: the string table, dialog templates 1006, 2001,
// 2002 and 2004, and menu 2000, as C++ data. The same tables make up the
// separate resource module VoveriRer.so.
#pragma once

#include "platform/resource.h"

const ResourceTable& RivozaResources();

// The module handle of these tables (registered on first use).
HINSTANCE RivozaResourceInstance();
