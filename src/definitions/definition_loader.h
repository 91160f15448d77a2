// Reads an engine definition (definitions/engine_definition.h) from TOML and
// checks every value: a definition is either whole and sound, or refused with
// every problem it has, each as "FILE:LINE: message".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "definitions/engine_definition.h"

namespace trovix {

struct LoadedDefinition {
  // What could be read, even with problems (the name and caption, for the
  // listings); only a definition without problems is made into an engine.
  EngineDefinition definition{};
  std::vector<DefinitionProblem> problems{};

  bool ok() const { return problems.empty(); }
};

// Loads the definition in `text`; `file` names it in the problems.
LoadedDefinition load_definition_text(std::string_view text, const std::string& file);

// Loads the definition in the file at `path` (named as given).
LoadedDefinition load_definition_file(const std::string& path);

}  // namespace trovix
