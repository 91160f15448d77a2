// The engines a run offers once its definitions are read: the built-in rows,
// then one row per sound definition, each owned here for as long as the
// value lives (rows hold views and pointers into their definitions). A
// definition with a problem is not offered, but is kept with its problems
// for the listings; every other engine works as before.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "definitions/definition_loader.h"
#include "search/engine_list.h"

namespace trovix {

// Makes a defined engine's row search: its entry, first request and
// first-page check, and whatever it needs of its definition. The row's
// captions, columns, sites and labels are set before the call.
using DefinitionBinding = void (*)(EngineRow& row, const EngineDefinition& definition);

// One definition file as the run read it.
struct DefinedEngine {
  LoadedDefinition loaded{};  // the definition and every problem it has
  // Offered: no problem (of its own or of the list, such as a name taken
  // twice). The row is in the run's EngineList only then.
  bool offered = false;
  EngineRow row{};
  std::string magnet_left_gbk{};  // the row's magnet markers, in the pages' GBK
  std::string magnet_right_gbk{};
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
  // files in name order; `bind` makes each sound definition's row search
  // (nullptr: the rows are listed but cannot search).
  LoadedEngines(const EngineList& built_in, const std::vector<EngineFolder>& folders,
                DefinitionBinding bind);
  LoadedEngines(const LoadedEngines&) = delete;
  LoadedEngines& operator=(const LoadedEngines&) = delete;
  LoadedEngines(LoadedEngines&&) = default;
  LoadedEngines& operator=(LoadedEngines&&) = default;

  // The built-in rows, then the offered definitions' rows (EngineList::defined()).
  const EngineList& engines() const { return engines_; }
  // Every definition file read, offered or not, in reading order.
  const std::vector<std::unique_ptr<DefinedEngine>>& definitions() const { return definitions_; }
  // The folders that could not be read, one line each.
  const std::vector<DefinitionProblem>& folder_problems() const { return folder_problems_; }
  // The definition whose row is `row`, nullptr for a built-in row.
  const DefinedEngine* definition_of(const EngineRow* row) const;

 private:
  std::vector<std::unique_ptr<DefinedEngine>> definitions_;
  std::vector<DefinitionProblem> folder_problems_;
  EngineList engines_;
};

// The row a sound definition is offered with (before its binding); its views
// point into `definition` and the two markers.
EngineRow definition_row(const EngineDefinition& definition, const std::string& magnet_left_gbk,
                         const std::string& magnet_right_gbk);

}  // namespace trovix
