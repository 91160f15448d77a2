// The service addresses a run uses: the built-in defaults, the per-user
// services file over them, then the file named on the command line. Shared by
// the window and the command line. No Qt here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sites/service_addresses.h"
#include "sites/services_edit.h"
#include "web/network_settings.h"

namespace trovix {

struct LoadedServices {
  ServiceAddresses addresses;
  std::vector<ConfigProblem> problems;  // show them with describe()
  bool timeout_named = false;           // load_services: a file set [network] timeout_seconds
};

// The built-in defaults, overridden by the per-user file when it exists, then
// by `services_file` (which must exist). `sites` are the sites [sites] may
// set. Changes no process setting: the caller hands
// network_settings_of(result) to apply_network_settings once.
LoadedServices load_services(const std::optional<std::string>& services_file,
                             const std::vector<SiteDefault>& sites);

// What the sites page edits: the addresses as load_services gives them, those
// that apply where the file in use (the --services file, else the per-user
// file) names nothing, and that file as read. A file in use that does not
// exist yet is no problem: saving creates it.
struct ServicesForEditing {
  LoadedServices loaded;
  ServiceAddresses beneath;
  ServicesSnapshot file;
};
ServicesForEditing load_services_for_editing(const std::optional<std::string>& services_file,
                                             const std::vector<SiteDefault>& sites);

// What the loaded services ask of every request of the run: their CA file,
// and their time-out when a file names one (without, the start-up's checks
// keep their shorter bounds and other requests the fallback).
NetworkSettings network_settings_of(const LoadedServices& loaded);

}  // namespace trovix
