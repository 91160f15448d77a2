// "trovix engines": every engine the run offers, built in and defined, with
// the problems of definitions that are not offered; "trovix engines check
// FILE" loads one definition and reports every problem it has. No Qt here.
#pragma once

#include <ostream>

#include "search/engine_list.h"

namespace trovix {

// argv[1] is "engines". Exit status: 0 every definition is offered (check:
// the file has no problem), 1 some definition or folder has a problem, 2 bad
// arguments.
int run_engines_command(int argc, char** argv, std::ostream& out, std::ostream& err,
                        const EngineList& engines);

}  // namespace trovix
