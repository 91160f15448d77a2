// Which column of the results list holds a row's link (and its detail page),
// and which context menu the list offers, for the engine whose radio button
// is checked at the moment of an action (not the engine that filled the
// list). All of it is read from the engine table's row.
#pragma once

#include <string>

#include "search/results_list.h"

namespace trovix {

// The link column of an engine of the table (counted from 0), or -1 for no engine.
int link_column(int engine);

// The column holding each hit's detail page (the magnet window's address),
// or -1 for an engine without detail pages and for no engine.
int detail_column(int engine);

// Torrent engines: opening their link is followed by the download-tool check.
bool is_torrent_engine(int engine);

enum class ContextMenu { none, normal, torrent };  // "普通右击", "torrent右击"
ContextMenu context_menu_for(int engine);

// The text of the selected row's link column; empty with no selected row, no
// engine, or a column set without that column.
std::string selected_link(const ResultsList& list, int engine);

// The selected row's detail page for the torrent menu's "open torrent", the
// one action that opens the magnet window: the detail-page column of the
// engine whose rows carry that menu, whichever radio button is checked when
// the action runs. Empty when no engine has a detail-page column.
std::string selected_torrent_detail_page(const ResultsList& list);

}  // namespace trovix
