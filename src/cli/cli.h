// The command line's entry: --version, --help, the search, magnet and sites
// commands, and the arguments left to the window. No Qt here.
#pragma once

#include <optional>
#include <ostream>

#include "search/engine_list.h"

namespace trovix {

// Empty when the arguments ask for the window (none, or only
// "--services FILE"); otherwise runs what they ask for and gives the exit
// code: 0 the search ran (or --version / --help), 1 the engine could not
// start, 2 bad arguments (with a message on standard error).
std::optional<int> run_command_line(int argc, char** argv);
// The same, writing to the given streams instead of stdout and stderr.
// With `engines` in place of the program's (tests bring their own list).
std::optional<int> run_command_line(int argc, char** argv, std::ostream& out, std::ostream& err,
                                    const EngineList& engines = program_engines());

}  // namespace trovix
