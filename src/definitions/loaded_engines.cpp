/*
 * Builds a run's engine list from the built-in rows and the definition files of each folder. The
 * second constructor loads every file and adds clashes with built-in names and captions. It then
 * gives each name held by two or more ok() definitions a problem in every holder, and only
 * afterwards makes engines for the definitions still ok(), appending their rows after the built-in
 * ones. definitions_ owns those engines, so the rows the EngineList points to live as long as this
 * object.
 */
#include "definitions/loaded_engines.h"

#include <map>

#include "definitions/engine_folders.h"

namespace trovix {

std::vector<EngineFolder> engine_folders(const std::string& extra) {
  // The per-user folder always comes first and may be missing; `extra` may not.
  std::vector<EngineFolder> folders{{user_engines_folder(), true}};
  if (!extra.empty()) folders.push_back({extra, false});
  return folders;
}

std::vector<DefinitionProblem> clashes_with_built_in(const EngineDefinition& definition,
                                                     const EngineList& built_in) {
  std::vector<DefinitionProblem> problems;
  // Both checks run against every built-in row, so a definition matching two rows gets a problem
  // line for each.
  for (const EngineRow* row : built_in.rows()) {
    if (!definition.name.empty() && row->services_key == definition.name)
      problems.push_back(
          {definition.file, definition.line_of("name"),
           "name \"" + definition.name + "\" is a built-in engine's: choose another name"});
    if (!definition.caption.empty() && row->caption == definition.caption)
      problems.push_back({definition.file, definition.line_of("caption"),
                          "caption \"" + definition.caption +
                              "\" is a built-in engine's: choose another caption"});
  }
  return problems;
}

LoadedEngines::LoadedEngines(const EngineList& built_in) : engines_(built_in) {}

LoadedEngines::LoadedEngines(const EngineList& built_in, const std::vector<EngineFolder>& folders) {
  for (const EngineFolder& folder : folders) {
    DefinitionFiles files = definition_files(folder.path, folder.may_be_missing);
    folder_problems_.insert(folder_problems_.end(), files.problems.begin(), files.problems.end());
    for (const std::string& file : files.files) {
      auto defined = std::make_unique<DefinitionFile>();
      defined->loaded = load_definition_file(file);
      // Clashes are only sought in a definition that loaded ok(); a failed one keeps just its
      // loading problems.
      if (defined->loaded.ok()) {
        for (DefinitionProblem& clash : clashes_with_built_in(defined->loaded.definition, built_in))
          defined->loaded.problems.push_back(std::move(clash));
      }
      definitions_.push_back(std::move(defined));
    }
  }
  // A name two definitions give is neither's: which one wins would depend on
  // the order of the folders, and a search would quietly run the other.
  std::map<std::string, std::vector<DefinitionFile*>, std::less<>> by_name;
  // Grouping runs after every folder is read, so a name shared between two folders is caught as
  // well as one shared within a folder.
  for (const auto& defined : definitions_)
    if (defined->loaded.ok()) by_name[defined->loaded.definition.name].push_back(defined.get());
  for (const auto& [name, holders] : by_name) {
    if (holders.size() < 2) continue;
    // Each holder gets one line per other holder: with three files naming "x", each of them gets
    // two lines.
    for (DefinitionFile* holder : holders)
      for (const DefinitionFile* other : holders)
        if (other != holder)
          holder->loaded.problems.push_back(
              {holder->loaded.definition.file, holder->loaded.definition.line_of("name"),
               "name \"" + name + "\" is also defined in " + other->loaded.definition.file +
                   ": neither is offered"});
  }

  std::vector<const EngineRow*> defined_rows;
  for (const auto& defined : definitions_) {
    // Only definitions whose ok() holds at this point get an engine; for the rest offered() stays
    // false and they have no row.
    if (!defined->loaded.ok()) continue;
    defined->engine = make_defined_engine(defined->loaded.definition);
    // The pointer refers into the heap-held engine, which stays put even if the unique_ptr holding
    // it is moved.
    defined_rows.push_back(&defined->engine->row());
  }
  std::vector<const EngineRow*> rows = built_in.rows();
  engines_ = EngineList(std::move(rows), std::move(defined_rows));
}

// Compares row addresses against offered engines only, so a built-in row never matches and yields
// nullptr.
const DefinitionFile* LoadedEngines::definition_of(const EngineRow* row) const {
  for (const auto& defined : definitions_)
    if (defined->offered() && &defined->engine->row() == row) return defined.get();
  return nullptr;
}

}  // namespace trovix
