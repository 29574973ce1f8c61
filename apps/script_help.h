// The usage of `rivoza script`, for its own --help and for `rivoza --help`.
#pragma once

extern const char kScriptSynopsis[];
// The description and the commands; lines after the first are indented by
// six blanks, as `rivoza --help` indents the summaries of its commands.
extern const char kScriptHelp[];
