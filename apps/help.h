// The commands of `rivoza` and their help: every command's synopsis and
// description, the conventions they share, and the brief usage shown when
// no command is given.
#pragma once

#include <cstdio>
#include <string>

#include "apps/cli.h"

using CommandFunction = int (*)(const Arguments&);

// The command of this name, or null.
CommandFunction FindCommand(const std::string& name);

enum class UsageForm { Full, Brief };

// The full usage (every command), or in brief the command names and an
// example.
void PrintUsage(std::FILE* out, UsageForm form);
