/*
 * Layers the service addresses: the defaults first, then the per-user file when it exists, then
 * any named file. Each load adds its problems. Afterwards the result's CA file and time-out are
 * applied to the whole process.
 */
#include "search/services_file.h"

#include <filesystem>
#include <system_error>

#include "web/request_scope.h"
#include "web/web_request.h"

namespace trovix {

LoadedServices load_services(const std::optional<std::string>& services_file) {
  LoadedServices loaded{default_service_addresses(), {}};
  auto load = [&loaded](const std::string& path) {
    auto problems = load_service_addresses(path, loaded.addresses);
    loaded.problems.insert(loaded.problems.end(), problems.begin(), problems.end());
  };
  const std::string user_file = user_services_path();
  std::error_code error;
  // With an error_code, exists() reports false on error, so an unreadable path is skipped here
  // without a problem.
  if (std::filesystem::exists(user_file, error)) load(user_file);
  if (services_file) load(*services_file);
  if (!loaded.addresses.ca_file.empty()) set_web_ca_file(loaded.addresses.ca_file);
  set_process_timeout_seconds(loaded.addresses.timeout_seconds);
  return loaded;
}

}  // namespace trovix
