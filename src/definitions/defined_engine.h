// An engine made from a definition: the row the window, the command line,
// the sites page and the site check use like any built-in engine's, whose
// entry, first request and first-page check run the definition. The page
// loop is the engines' own (RowWriter, PagesAhead, the fetch pool, the share
// check); the definition only says what to request and what to read.
//
// A definition is data: every request it makes goes to its site's host, or
// to a host it lists in allowed_hosts (a follow-up address elsewhere is
// refused with a log line), over http or https; its patterns run under the
// matcher's limits, and a page that reaches them ends there with a log line.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "definitions/engine_definition.h"
#include "search/engine_pages.h"
#include "search/engine_row.h"
#include "sites/first_request.h"

namespace trovix {

// Owns a loaded definition and the row made from it; the row's texts and its
// `definition` point into this object, which therefore never moves.
class DefinedEngine {
 public:
  explicit DefinedEngine(EngineDefinition definition);
  DefinedEngine(const DefinedEngine&) = delete;
  DefinedEngine& operator=(const DefinedEngine&) = delete;

  const EngineRow& row() const { return row_; }
  const EngineDefinition& definition() const { return definition_; }

 private:
  EngineDefinition definition_;
  std::string magnet_left_gbk_;  // the magnet window compares them with GBK pages
  std::string magnet_right_gbk_;
  EngineRow row_;
};

// A definition (one the loader accepted) made into an engine.
std::unique_ptr<DefinedEngine> make_defined_engine(EngineDefinition definition);

// The row's entry, first request and first-page check; `engine.definition`
// must be set.
SearchOutcome run_defined_engine(SearchContext& context);
FirstExchange defined_first_exchange(const EngineRow& engine, const std::string& site,
                                     const std::string& keyword, int timeout_seconds);
bool defined_first_page_known(const EngineRow& engine, const FirstExchange& exchange);

// What a definition reads out of one result page, without any request.
struct DefinedPage {
  // One entry per hit, the cells of columns 1, 2, … as the row writer gets
  // them (clean-up done; HTML character references still as the page wrote
  // them); cells a follow-up or the share check fills are empty.
  PageRows rows;
  bool stopped_at_limit = false;  // a pattern reached the matcher's limits: rows found before
  bool has_next_marker = false;   // paging by marker: the page says more pages follow
  bool has_last_marker = false;   // paging by marker: the page says it is the last
};

// The page bytes as the program reads a fetched page: converted to GBK from
// the charset the definition fixes, or from the one the page declares (as
// every engine reads its pages).
std::string defined_page_text(const EngineDefinition& definition, std::string_view bytes);

// The rows `definition` lists from one saved result page (`bytes` as saved;
// `site` for the clean-up's prefix_site and the follow-ups' {site},
// `keyword` UTF-8), as the results list would show them: UTF-8 cells, HTML
// character references decoded in page text. Nothing is fetched: a cell a
// follow-up fills shows the address the follow-up would fetch, and the
// share state is empty. This is what `trovix engines check FILE --page
// SAVED.html` prints.
struct SavedPageRows {
  std::vector<std::vector<std::string>> rows;  // UTF-8, columns 1, 2, …
  bool stopped_at_limit = false;
  std::string count_text;  // UTF-8: the first page's count, when the definition reads one
  bool nothing_found = false;
};
SavedPageRows rows_of_saved_page(const EngineDefinition& definition, std::string_view bytes,
                                 std::string_view site = {}, std::string_view keyword = {});

// Whether `definition`, searching on `site`, may request `address`: an http
// or https address on the site's host or on a host of allowed_hosts (letter
// case aside, any port). An address whose host part holds a backslash, a
// blank or a control byte is never allowed.
bool host_allowed(const EngineDefinition& definition, std::string_view site,
                  std::string_view address);

// The same over page text already in GBK, for the engine and the fuzz
// target (`site` and the result GBK).
DefinedPage read_defined_page(const EngineDefinition& definition, std::string_view page,
                              std::string_view site);

}  // namespace trovix
