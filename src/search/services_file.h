// The service addresses a run uses: the built-in defaults, the per-user
// services file over them, then the file named on the command line. Shared by
// the window and the command line. No Qt here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "search/engine_list.h"
#include "search/service_addresses.h"
#include "search/services_edit.h"

namespace trovix {

struct LoadedServices {
  ServiceAddresses addresses;
  std::vector<ConfigProblem> problems;  // show them with describe()
};

// The built-in defaults, overridden by the per-user file when it exists, then
// by `services_file` (which must exist). Hands the CA file of the result, if
// any, to set_web_ca_file, so HTTPS sites behind it can be verified, and its
// [network] timeout_seconds to set_process_timeout_seconds, so every request
// of the run follows it.
// `engines` names the sites [sites] may set.
LoadedServices load_services(const std::optional<std::string>& services_file,
                             const EngineList& engines = program_engines());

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
                                             const EngineList& engines = program_engines());

}  // namespace trovix
