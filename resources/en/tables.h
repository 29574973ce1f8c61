// The English tables of the resource module VoveriRerEnglish, one file per
// kind of resource. They mirror resources/tables.h: the same identifiers,
// layouts and command structure, with the texts in English.
#pragma once

#include <cstddef>

#include "platform/resource.h"
#include "platform/templates.h"

extern const StringResource kEnglishStrings[];
extern const std::size_t kEnglishStringCount;

extern const DialogTemplate kEnglishProgressDialog;
extern const DialogTemplate kEnglishPropertiesDialog;
extern const DialogTemplate kEnglishPanoramaDialog;
extern const DialogTemplate kEnglishFinishDialog;

extern const MenuTemplate kEnglishCellMenu;
