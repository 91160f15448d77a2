// Which column of the results list holds a row's link (and its detail page),
// and which context menu the list offers, for the engine whose radio button
// is checked at the moment of an action (not the engine that filled the
// list). All of it is read from the engine's row, by column role.
#pragma once

#include <string>

#include "search/engine_list.h"
#include "search/engine_row.h"
#include "search/results_list.h"

namespace trovix {

// The engine's link column (counted from 0), or -1 for no engine.
int link_column(const EngineRow* engine);

// The column holding each hit's detail page (the magnet window's address),
// or -1 for an engine without detail pages and for no engine.
int detail_column(const EngineRow* engine);

// Torrent engines: opening their link is followed by the download-tool check.
bool is_torrent_engine(const EngineRow* engine);

enum class ContextMenu { none, normal, torrent };  // "普通右击", "torrent右击"
ContextMenu context_menu_for(const EngineRow* engine);

// The text of the selected row's link column; empty with no selected row, no
// engine, or a column set without that column.
std::string selected_link(const ResultsList& list, const EngineRow* engine);

// The engine whose rows carry the torrent menu and list detail pages: the one
// whose detail pages the torrent menu's "open torrent" reads the magnet link
// from, whichever radio button is checked when the action runs. nullptr when
// no engine of `engines` has such rows.
const EngineRow* detail_page_engine(const EngineList& engines);

// The selected row's detail page for that action: the detail-page column of
// detail_page_engine(engines). Empty when there is none.
std::string selected_torrent_detail_page(const ResultsList& list, const EngineList& engines);

}  // namespace trovix
