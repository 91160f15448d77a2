/*
 * Lists the definition files of one folder and names the per-user engines folder. definition_files
 * checks the folder's status first, then walks its entries, keeping qualifying names and sorting
 * them so that loading follows file-name order.
 */
#include "definitions/engine_folders.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "sites/service_addresses.h"

namespace trovix {

std::string user_engines_folder() {
  return (std::filesystem::path(user_services_path()).parent_path() / "engines").string();
}

DefinitionFiles definition_files(const std::string& folder, bool may_be_missing) {
  namespace fs = std::filesystem;
  DefinitionFiles found;
  std::error_code error;
  const fs::file_status status = fs::status(folder, error);
  if (!fs::exists(status)) {
    if (!may_be_missing) found.problems.push_back({folder, 0, "cannot be read: no such folder"});
    return found;
  }
  if (!fs::is_directory(status)) {
    found.problems.push_back({folder, 0, "cannot be read: not a folder"});
    return found;
  }
  fs::directory_iterator entries(folder, error);
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    const std::string name = entries->path().filename().string();
    // "a.toml" (6 bytes) qualifies; ".toml" and ".x.toml" do not.
    if (name.size() > 5 && name.ends_with(".toml") && !name.starts_with("."))
      found.files.push_back(entries->path().string());
  }
  // An error part way through drops the files already collected, so a folder is either listed
  // whole or reported as one problem.
  if (error) {
    found.files.clear();
    found.problems.push_back({folder, 0, "cannot be read: " + error.message()});
    return found;
  }
  std::sort(found.files.begin(), found.files.end());
  return found;
}

}  // namespace trovix
