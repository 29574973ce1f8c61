// The data behind RivozaResources(), one file per kind of resource.
#pragma once

#include <cstddef>

#include "platform/resource.h"
#include "platform/templates.h"

extern const StringResource kRivozaStrings[];
extern const std::size_t kRivozaStringCount;

extern const DialogTemplate kProgressDialog;
extern const DialogTemplate kPropertiesDialog;
extern const DialogTemplate kPanoramaDialog;
extern const DialogTemplate kFinishDialog;

extern const MenuTemplate kCellMenu;

extern const IconResource kPanoramaIcon;
