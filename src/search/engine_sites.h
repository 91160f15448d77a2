// An engine's addresses in the services the program runs with, and the
// services' built-in values for a list of engines.
#pragma once

#include <string>
#include <vector>

#include "search/engine_list.h"
#include "search/engine_row.h"
#include "search/service_addresses.h"

namespace trovix {

// The built-in values, with one [sites] entry per engine of `engines` that
// has a services key, each at its default site.
ServiceAddresses default_service_addresses(const EngineList& engines = program_engines());

// Every address of the engine, the first one first: those the services name
// under its key, else its built-in default site.
std::vector<std::string> engine_sites(const ServiceAddresses& addresses, const EngineRow& engine);

// True when every address of the engine is its built-in placeholder: the
// user has not pointed the engine at a real site yet.
bool engine_unconfigured(const ServiceAddresses& addresses, const EngineRow& engine);

}  // namespace trovix
