// "trovix search": one engine run without a window, the very code the window
// runs; rows on standard output (or the --output file), log lines on
// standard error as they are written. No Qt here.
#pragma once

#include <ostream>

#include "search/engine_list.h"

namespace trovix {

// argv[1] is "search". Exit code: 0 the search ran, 1 the engine could not
// start or the output could not be written, 2 bad arguments.
int run_search_command(int argc, char** argv, std::ostream& out, std::ostream& err,
                       const EngineList& engines);

}  // namespace trovix
