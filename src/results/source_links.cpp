/*
 * Turns a merged row's sources into links a menu can offer, each marked as a detail page or not,
 * and picks one by link or by kind. is_merged_layout and lists_merged_rows tell whether a layout
 * or a list holds merged rows; source_links builds the vector that source_of_link,
 * detail_page_source and source_entry_text then read.
 */
#include "results/source_links.h"

#include "web/codec.h"
#include "web/gbk_scan.h"

namespace trovix {

namespace {

bool starts_with_magnet(std::string_view link) {
  static constexpr std::string_view kScheme = "magnet:";
  // Compares the first seven bytes after scan::fold, so a shorter link is never a magnet.
  if (link.size() < kScheme.size()) return false;
  for (std::size_t i = 0; i < kScheme.size(); ++i)
    if (scan::fold(link[i]) != kScheme[i]) return false;
  return true;
}

}  // namespace

bool is_merged_layout(const EngineRow* layout) {
  return layout != nullptr && layout->column_of(ColumnRole::sources) >= 0;
}

bool lists_merged_rows(const ResultsList& list) {
  const int columns = kMergedRow.column_count();
  // Needs the same column count and every header equal to kMergedRow's GBK title, column by
  // column.
  if (list.column_count() != columns) return false;
  for (int c = 0; c < columns; ++c)
    if (list.header_text(c) != gbk(kMergedRow.columns[static_cast<std::size_t>(c)].title))
      return false;
  return true;
}

std::vector<SourceLink> source_links(const std::vector<MergedSource>& sources,
                                     const EngineList& engines) {
  std::vector<SourceLink> links;
  for (const MergedSource& source : sources) {
    const EngineRow* engine = engines.by_number(source.engine);
    if (engine == nullptr) continue;
    // An engine that lists detail pages keeps one until the page was read
    // into a magnet link.
    const bool detail_page = engine->detail_column() >= 0 && !starts_with_magnet(source.link);
    links.push_back({engine, source.link, detail_page});
  }
  return links;
}

const SourceLink* source_of_link(const std::vector<SourceLink>& links, std::string_view link) {
  for (const SourceLink& source : links)
    if (source.link == link) return &source;
  // With no match the first source stands in, so a cell text that no source carries still finds
  // one.
  return links.empty() ? nullptr : &links.front();
}

const SourceLink* detail_page_source(const std::vector<SourceLink>& links) {
  for (const SourceLink& source : links)
    if (source.detail_page) return &source;
  return nullptr;
}

std::string source_entry_text(const SourceLink& source, std::size_t max_bytes) {
  std::string text = source.engine != nullptr ? gbk(source.engine->caption) : std::string();
  text += "  ";
  std::string_view link = source.link;
  if (link.size() <= max_bytes) return text.append(link);
  std::size_t end = 0;
  while (end < link.size()) {
    const std::size_t next = end + scan::character_size(link, end);
    // Stops before a character that would pass max_bytes: with max_bytes 60 and a two-byte
    // character at offset 59, end stays 59 and the text ends "...".
    if (next > max_bytes) break;
    end = next;
  }
  return text.append(link.substr(0, end)).append("...");
}

}  // namespace trovix
