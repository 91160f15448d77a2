#include "results/link_column.h"

#include "search/engine_table.h"

namespace trovix {

namespace {

std::string selected_cell(const ResultsList& list, int column) {
  if (column < 0) return {};
  // A missing row (-1) or column reads as empty text.
  return list.cell_text(list.selected_row(), column);
}

}  // namespace

int link_column(int engine) {
  const EngineInfo* info = find_engine(engine);
  return info == nullptr ? -1 : info->link_column;
}

int detail_column(int engine) {
  const EngineInfo* info = find_engine(engine);
  return info == nullptr ? -1 : info->detail_column;
}

bool is_torrent_engine(int engine) {
  const EngineInfo* info = find_engine(engine);
  return info != nullptr && info->kind == EngineKind::torrent;
}

ContextMenu context_menu_for(int engine) {
  const EngineInfo* info = find_engine(engine);
  if (info == nullptr) return ContextMenu::none;
  return info->menu == EngineMenu::torrent ? ContextMenu::torrent : ContextMenu::normal;
}

std::string selected_link(const ResultsList& list, int engine) {
  return selected_cell(list, link_column(engine));
}

std::string selected_torrent_detail_page(const ResultsList& list) {
  for (const EngineInfo& info : engine_table())
    if (info.menu == EngineMenu::torrent && info.detail_column >= 0)
      return selected_cell(list, info.detail_column);
  return {};
}

}  // namespace trovix
