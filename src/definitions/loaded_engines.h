// The engines a run offers once its definitions are read: the built-in rows,
// then one row per sound definition, each owned here for as long as the
// value lives (rows hold views and pointers into their definitions). A
// definition with a problem is not offered, but is kept with its problems
// for the listings; every other engine works as before.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "definitions/defined_engine.h"
#include "definitions/definition_loader.h"
#include "search/engine_list.h"

namespace trovix {

// One definition file as the run read it.
struct DefinitionFile {
  LoadedDefinition loaded{};  // the definition and every problem it has
  // The engine made from it, when it has no problem (of its own or of the
  // list, such as a name taken twice): only then is its row in the run's
  // EngineList.
  std::unique_ptr<DefinedEngine> engine{};

  bool offered() const { return engine != nullptr; }
};

// Where a run reads definitions from: a folder, and whether it may be missing.
struct EngineFolder {
  std::string path;
  bool may_be_missing = false;
};

// The folders a run reads: the per-user engines folder, then `extra`
// (--engines DIR) when given.
std::vector<EngineFolder> engine_folders(const std::string& extra = {});

// The problems a definition has beside the others of the run: a name that is
// a built-in engine's services key, or a caption that is a built-in
// engine's (the window would show two alike).
std::vector<DefinitionProblem> clashes_with_built_in(const EngineDefinition& definition,
                                                     const EngineList& built_in);

class LoadedEngines {
 public:
  // `built_in` alone (no definitions).
  explicit LoadedEngines(const EngineList& built_in);
  // `built_in`, then the definitions of `folders` in order, each folder's
  // files in name order.
  LoadedEngines(const EngineList& built_in, const std::vector<EngineFolder>& folders);
  LoadedEngines(const LoadedEngines&) = delete;
  LoadedEngines& operator=(const LoadedEngines&) = delete;
  LoadedEngines(LoadedEngines&&) = default;
  LoadedEngines& operator=(LoadedEngines&&) = default;

  // The built-in rows, then the offered definitions' rows (EngineList::defined()).
  const EngineList& engines() const { return engines_; }
  // Every definition file read, offered or not, in reading order.
  const std::vector<std::unique_ptr<DefinitionFile>>& definitions() const { return definitions_; }
  // The folders that could not be read, one line each.
  const std::vector<DefinitionProblem>& folder_problems() const { return folder_problems_; }
  // The definition whose row is `row`, nullptr for a built-in row.
  const DefinitionFile* definition_of(const EngineRow* row) const;

 private:
  std::vector<std::unique_ptr<DefinitionFile>> definitions_;
  std::vector<DefinitionProblem> folder_problems_;
  EngineList engines_;
};

}  // namespace trovix
