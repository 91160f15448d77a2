/*
 * Turns a LoadedEngines into the start-up notes: GBK log lines for folder problems and for the
 * problems of definitions that are not offered, plus one sites-page entry per unoffered
 * definition. Both functions walk the definitions in the order `loaded` returns them.
 */
#include "app/main_window/defined_engines_notes.h"

#include <filesystem>

#include "web/codec.h"

namespace trovix {

LoadedEngines load_window_engines(const std::vector<EngineFolder>& folders) {
  return LoadedEngines(program_engines(), folders);
}

std::vector<std::string> definition_log_lines(const LoadedEngines& loaded) {
  std::vector<std::string> lines;
  // Folder problems come first. An offered definition produces no line even when it has problems.
  for (const DefinitionProblem& problem : loaded.folder_problems())
    lines.push_back(gbk("<<<引擎定义：" + problem.text() + "\r\n"));
  for (const auto& defined : loaded.definitions())
    if (!defined->offered())
      for (const DefinitionProblem& problem : defined->loaded.problems)
        lines.push_back(gbk("<<<引擎定义未启用：" + problem.text() + "\r\n"));
  return lines;
}

std::vector<UnofferedDefinition> unoffered_definitions(const LoadedEngines& loaded) {
  std::vector<UnofferedDefinition> unoffered;
  for (const auto& defined : loaded.definitions()) {
    if (defined->offered()) continue;
    UnofferedDefinition entry;
    const EngineDefinition& definition = defined->loaded.definition;
    // When the definition names no file, the file of its first problem is used; with no problems
    // either, it is empty.
    entry.file = !definition.file.empty()           ? definition.file
                 : defined->loaded.problems.empty() ? std::string()
                                                    : defined->loaded.problems.front().file;
    // The caption falls back to the definition's name, then to the file's last path component,
    // e.g. "a/b/films.def" gives "films.def". With no file at all it is empty.
    entry.caption = !definition.caption.empty() ? definition.caption
                    : !definition.name.empty()
                        ? definition.name
                        : std::filesystem::path(entry.file).filename().string();
    for (const DefinitionProblem& problem : defined->loaded.problems)
      entry.problems.push_back(problem.text());
    unoffered.push_back(std::move(entry));
  }
  return unoffered;
}

}  // namespace trovix
