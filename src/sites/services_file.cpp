/*
 * Layers service addresses over the built-in defaults for the given sites, first the per-user file
 * and then the named file, and collects every parse problem along the way. The editing variant
 * also keeps the addresses that lie beneath the file in use. It parses that file from a kept
 * snapshot of its text. network_settings_of turns a loaded result into request settings.
 */
#include "sites/services_file.h"

#include <filesystem>
#include <system_error>

namespace trovix {

LoadedServices load_services(const std::optional<std::string>& services_file,
                             const std::vector<SiteDefault>& sites) {
  LoadedServices loaded{default_service_addresses(sites), {}, false};
  // No file can set 0, so a time-out still 0 after both files was named by none.
  loaded.addresses.timeout_seconds = 0;
  auto load = [&loaded](const std::string& path) {
    auto problems = load_service_addresses(path, loaded.addresses);
    loaded.problems.insert(loaded.problems.end(), problems.begin(), problems.end());
  };
  const std::string user_file = user_services_path();
  std::error_code error;
  if (std::filesystem::exists(user_file, error)) load(user_file);
  if (services_file) load(*services_file);
  // This is decided before the default is filled in, because afterwards a named time-out and a
  // defaulted one could not be told apart.
  loaded.timeout_named = loaded.addresses.timeout_seconds >= 1;
  if (!loaded.timeout_named)
    loaded.addresses.timeout_seconds = ServiceAddresses::kDefaultTimeoutSeconds;
  return loaded;
}

ServicesForEditing load_services_for_editing(const std::optional<std::string>& services_file,
                                             const std::vector<SiteDefault>& sites) {
  ServicesForEditing editing{{default_service_addresses(sites), {}, false}, {}, {}};
  LoadedServices& loaded = editing.loaded;
  const std::string user_file = user_services_path();
  std::error_code error;
  // The per-user file lies beneath only when a --services file is the one in use. Without one, the
  // per-user file is itself the file in use and is parsed below from its snapshot.
  if (services_file && std::filesystem::exists(user_file, error))
    loaded.problems = load_service_addresses(user_file, loaded.addresses);
  editing.beneath = loaded.addresses;
  // The file is parsed from the very text kept, so a save compares against
  // what the lists were read from.
  editing.file = read_services_snapshot(services_file_in_use(services_file));
  if (editing.file.exists) {
    auto problems = parse_service_addresses(editing.file.text, editing.file.path, loaded.addresses);
    loaded.problems.insert(loaded.problems.end(), problems.begin(), problems.end());
  } else if (std::filesystem::exists(editing.file.path, error)) {
    loaded.problems.push_back({editing.file.path, 0, "cannot be read"});
  }
  return editing;
}

NetworkSettings network_settings_of(const LoadedServices& loaded) {
  return {.timeout_seconds = loaded.timeout_named ? loaded.addresses.timeout_seconds : 0,
          .ca_file = loaded.addresses.ca_file};
}

}  // namespace trovix
