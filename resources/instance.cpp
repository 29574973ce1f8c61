// Registration of the linked-in tables; not part of the resource module,
// which holds data only.
#include "resources/rivoza_resources.h"

HINSTANCE RivozaResourceInstance() {
  static const HINSTANCE instance = RegisterResourceModule(&RivozaResources());
  return instance;
}
