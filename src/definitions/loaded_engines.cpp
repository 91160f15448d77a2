#include "definitions/loaded_engines.h"

#include <map>

#include "definitions/engine_folders.h"
#include "web/codec.h"

namespace trovix {

std::vector<EngineFolder> engine_folders(const std::string& extra) {
  std::vector<EngineFolder> folders{{user_engines_folder(), true}};
  if (!extra.empty()) folders.push_back({extra, false});
  return folders;
}

std::vector<DefinitionProblem> clashes_with_built_in(const EngineDefinition& definition,
                                                     const EngineList& built_in) {
  std::vector<DefinitionProblem> problems;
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

EngineRow definition_row(const EngineDefinition& definition, const std::string& magnet_left_gbk,
                         const std::string& magnet_right_gbk) {
  EngineRow row;
  row.caption = definition.caption;
  row.kind = definition.kind;
  row.columns[0] = {"ID", definition.id_width, ColumnRole::row_number};
  for (std::size_t i = 0; i < definition.columns.size() && i + 1 < row.columns.size(); ++i) {
    const ColumnDefinition& column = definition.columns[i];
    row.columns[i + 1] = {column.header, column.width, column.role};
  }
  row.rows_per_page = definition.rows_per_page;
  row.progress_label = definition.progress_label;
  row.services_key = definition.name;
  if (!definition.sites.empty()) {
    row.default_site = definition.sites.front();
    row.more_default_sites = std::span<const std::string>(definition.sites).subspan(1);
  }
  row.default_sites_real = true;
  row.magnet_left_marker = magnet_left_gbk;
  row.magnet_right_marker = magnet_right_gbk;
  // "打开种子" cuts a magnet link out of a hit's detail page: offered where
  // the definition says where the link stands there.
  row.menu = !magnet_left_gbk.empty() && row.detail_column() >= 0 ? EngineMenu::torrent
                                                                  : EngineMenu::normal;
  row.offered = true;
  row.definition = &definition;
  return row;
}

LoadedEngines::LoadedEngines(const EngineList& built_in) : engines_(built_in) {}

LoadedEngines::LoadedEngines(const EngineList& built_in, const std::vector<EngineFolder>& folders,
                             DefinitionBinding bind) {
  for (const EngineFolder& folder : folders) {
    DefinitionFiles files = definition_files(folder.path, folder.may_be_missing);
    folder_problems_.insert(folder_problems_.end(), files.problems.begin(), files.problems.end());
    for (const std::string& file : files.files) {
      auto defined = std::make_unique<DefinedEngine>();
      defined->loaded = load_definition_file(file);
      if (defined->loaded.ok()) {
        for (DefinitionProblem& clash : clashes_with_built_in(defined->loaded.definition, built_in))
          defined->loaded.problems.push_back(std::move(clash));
      }
      definitions_.push_back(std::move(defined));
    }
  }
  // A name two definitions give is neither's: which one wins would depend on
  // the order of the folders, and a search would quietly run the other.
  std::map<std::string, std::vector<DefinedEngine*>, std::less<>> by_name;
  for (const auto& defined : definitions_)
    if (defined->loaded.ok()) by_name[defined->loaded.definition.name].push_back(defined.get());
  for (const auto& [name, holders] : by_name) {
    if (holders.size() < 2) continue;
    for (DefinedEngine* holder : holders)
      for (const DefinedEngine* other : holders)
        if (other != holder)
          holder->loaded.problems.push_back(
              {holder->loaded.definition.file, holder->loaded.definition.line_of("name"),
               "name \"" + name + "\" is also defined in " + other->loaded.definition.file +
                   ": neither is offered"});
  }

  std::vector<const EngineRow*> defined_rows;
  for (const auto& defined : definitions_) {
    defined->offered = defined->loaded.ok();
    if (!defined->offered) continue;
    const EngineDefinition& definition = defined->loaded.definition;
    defined->magnet_left_gbk = utf8_to_gbk(definition.magnet_left_marker);
    defined->magnet_right_gbk = utf8_to_gbk(definition.magnet_right_marker);
    defined->row = definition_row(definition, defined->magnet_left_gbk, defined->magnet_right_gbk);
    if (bind != nullptr) bind(defined->row, definition);
    defined_rows.push_back(&defined->row);
  }
  std::vector<const EngineRow*> rows = built_in.rows();
  engines_ = EngineList(std::move(rows), std::move(defined_rows));
}

const DefinedEngine* LoadedEngines::definition_of(const EngineRow* row) const {
  for (const auto& defined : definitions_)
    if (defined->offered && &defined->row == row) return defined.get();
  return nullptr;
}

}  // namespace trovix
