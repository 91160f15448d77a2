/*
 * Reads column numbers and menu choices from an engine's row, treating a null engine as no columns
 * and no menu. The column numbers are then turned into the selected row's link or detail-page
 * text.
 */
#include "results/link_column.h"

namespace trovix {

namespace {

std::string selected_cell(const ResultsList& list, int column) {
  // A negative column (no engine, or an engine without that column) gives empty text without
  // reading the list.
  if (column < 0) return {};
  // A missing row (-1) or column reads as empty text.
  return list.cell_text(list.selected_row(), column);
}

}  // namespace

int link_column(const EngineRow* engine) { return engine == nullptr ? -1 : engine->link_column(); }

int detail_column(const EngineRow* engine) {
  return engine == nullptr ? -1 : engine->detail_column();
}

bool is_torrent_engine(const EngineRow* engine) {
  return engine != nullptr && engine->kind == EngineKind::torrent;
}

ContextMenu context_menu_for(const EngineRow* engine) {
  if (engine == nullptr) return ContextMenu::none;
  return engine->menu == EngineMenu::torrent ? ContextMenu::torrent : ContextMenu::normal;
}

std::string selected_link(const ResultsList& list, const EngineRow* engine) {
  return selected_cell(list, link_column(engine));
}

const EngineRow* detail_page_engine(const EngineList& engines) {
  // The first torrent-menu row in list order with a detail column wins; any later ones are never
  // consulted.
  for (const EngineRow* engine : engines.rows())
    if (engine->menu == EngineMenu::torrent && engine->detail_column() >= 0) return engine;
  return nullptr;
}

std::string selected_torrent_detail_page(const ResultsList& list, const EngineList& engines) {
  return selected_cell(list, detail_column(detail_page_engine(engines)));
}

}  // namespace trovix
