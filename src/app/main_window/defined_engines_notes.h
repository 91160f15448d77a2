// What the window says at start about the engines defined as data files: a
// log line for every problem (a folder that cannot be read, a definition
// that is not offered and why), and the unoffered definitions the sites page
// lists. No Qt here; the window only shows it.
#pragma once

#include <string>
#include <vector>

#include "app/sites/sites_page.h"
#include "definitions/loaded_engines.h"

namespace trovix {

// The built-in engines, then those the definitions in `folders` describe:
// what the window runs with.
LoadedEngines load_window_engines(const std::vector<EngineFolder>& folders);

// GBK log lines, each "<<<…\r\n": one per folder problem and one per problem
// of every definition the run does not offer, in reading order.
std::vector<std::string> definition_log_lines(const LoadedEngines& loaded);

// The definitions `loaded` read but does not offer, for the sites page.
std::vector<UnofferedDefinition> unoffered_definitions(const LoadedEngines& loaded);

}  // namespace trovix
