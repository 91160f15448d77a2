// Where engine definitions live: the per-user engines folder beside the
// services file, and a folder the command line or the window names with
// --engines DIR. A folder's definitions are its "*.toml" files.
#pragma once

#include <string>
#include <vector>

#include "definitions/engine_definition.h"

namespace trovix {

// $XDG_CONFIG_HOME (or ~/.config) + "/trovix/engines", beside the services file.
std::string user_engines_folder();

struct DefinitionFiles {
  std::vector<std::string> files{};           // the folder's "*.toml" files, in name order
  std::vector<DefinitionProblem> problems{};  // at most one: the folder cannot be read
};

// The definition files of `folder`: every entry whose name ends in ".toml"
// and does not start with "." (an editor's lock or backup), whatever it is
// (the loader says what is wrong with a file that cannot be read). A folder
// that does not exist is no problem when it `may_be_missing` (the per-user
// one), and one problem line otherwise; so is a folder that cannot be read.
DefinitionFiles definition_files(const std::string& folder, bool may_be_missing);

}  // namespace trovix
