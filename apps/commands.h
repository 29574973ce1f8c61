// The commands of `rivoza`, one function each (see cli.h).
#pragma once

#include "apps/cli.h"

int RunAngle(const Arguments& args);
int RunInfo(const Arguments& args);
int RunOpen(const Arguments& args);
int RunPair(const Arguments& args);
int RunRegister(const Arguments& args);
int RunScript(const Arguments& args);
int RunStitch(const Arguments& args);
int RunWarp(const Arguments& args);
