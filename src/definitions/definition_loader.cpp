#include "definitions/definition_loader.h"

#include <toml++/toml.h>

#include <fstream>
#include <iterator>

namespace trovix {

LoadedDefinition load_definition_text(std::string_view text, const std::string& file) {
  LoadedDefinition loaded;
  loaded.definition.file = file;
  try {
    const toml::table table = toml::parse(text, file);
    (void)table;
  } catch (const toml::parse_error& error) {
    loaded.problems.push_back({file, static_cast<int>(error.source().begin.line),
                               "not a TOML file: " + std::string(error.description())});
  }
  return loaded;
}

LoadedDefinition load_definition_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    LoadedDefinition loaded;
    loaded.definition.file = path;
    loaded.problems.push_back({path, 0, "cannot be read"});
    return loaded;
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return load_definition_text(text, path);
}

}  // namespace trovix
