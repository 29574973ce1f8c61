// The commands of `rivoza`, one function each (see cli.h).
#pragma once

#include "apps/cli.h"

int RunRegister(const Arguments& args);
