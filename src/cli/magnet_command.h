// "trovix magnet": the magnet-link window's extraction without a window.
// No Qt here.
#pragma once

#include <ostream>

#include "search/engine_list.h"

namespace trovix {

// trovix magnet [--services FILE] URL. argv[1] is "magnet". Exit code: 0 the
// link is on `out`, 1 the page could not be fetched or has no magnet panel
// (the failure text on `err`), 2 bad arguments.
int run_magnet_command(int argc, char** argv, std::ostream& out, std::ostream& err,
                       const EngineList& engines);

}  // namespace trovix
