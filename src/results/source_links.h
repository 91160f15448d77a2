// The links of a merged row, one per engine that listed it: the user picks
// which to copy or open, and each says whether it is a torrent link (the
// download-tool check follows opening it) or a detail page (the magnet window
// reads it). A merged list is one laid out with a sources column.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "search/engine_list.h"
#include "search/engine_row.h"
#include "search/merged_results.h"
#include "search/results_list.h"

namespace trovix {

// Whether `layout` lists rows merged from several engines (it has a sources column).
bool is_merged_layout(const EngineRow* layout);

// Whether `list` holds merged rows now (kMergedRow's columns, title for
// title): only then do its rows' item values name merged rows.
bool lists_merged_rows(const ResultsList& list);

struct SourceLink {
  const EngineRow* engine = nullptr;  // the engine that listed it
  std::string link;                   // GBK, as that engine's hit gives it
  bool detail_page = false;           // the hit's detail page, not yet a magnet link
};

// The sources as links, in the order given (engine order); a source whose
// engine the list does not know is left out.
std::vector<SourceLink> source_links(const std::vector<MergedSource>& sources,
                                     const EngineList& engines);

// The source whose link is `link` (the row's 链接 cell), else the first;
// nullptr when there is none.
const SourceLink* source_of_link(const std::vector<SourceLink>& links, std::string_view link);

// The first source that links to a detail page, nullptr when none does.
const SourceLink* detail_page_source(const std::vector<SourceLink>& links);

// What a menu entry names a source by: the engine's caption, then the link
// cut to `max_bytes` at a character boundary with "..." after a cut (GBK).
std::string source_entry_text(const SourceLink& source, std::size_t max_bytes = 60);

}  // namespace trovix
