// Each engine's page step over arbitrary page bytes, without a network: the
// count of a first page, the rows of a result page (patterns and clean-up),
// a cloud-disk page's hits, the share-address cut and the validity phrases.
// Whatever the page holds, the rows keep the engine's shape and every cut
// text is a piece of the page.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "search/engines/engines.h"
#include "search/share_check.h"

namespace {

constexpr std::string_view kSite = "http://127.0.0.1:1/site";

bool piece_of(std::string_view page, const std::string& text) {
  return text.empty() || page.find(text) != std::string_view::npos;
}

void check_count(std::string_view page, const trovix::SearchCount& count) {
  FUZZ_CHECK(piece_of(page, count.count_text));
}

// The page's hits: at most the engine's rows per page, each with every
// column past the number.
void check_rows(const trovix::EngineRow& engine, const trovix::PageRows& rows) {
  FUZZ_CHECK(static_cast<int>(rows.size()) <= engine.rows_per_page);
  for (const auto& cells : rows)
    FUZZ_CHECK(static_cast<int>(cells.size()) + 1 == engine.column_count());
}

void check_hits(const trovix::EngineRow& engine, const trovix::CloudHits& hits) {
  FUZZ_CHECK(hits.cells.size() == hits.share_pages.size());
  FUZZ_CHECK(static_cast<int>(hits.cells.size()) <= engine.rows_per_page);
  // Number, the hit's own cells, then share address and state.
  for (const auto& cells : hits.cells)
    FUZZ_CHECK(static_cast<int>(cells.size()) + 3 == engine.column_count());
  for (const std::string& share_page : hits.share_pages)
    FUZZ_CHECK(std::string_view(share_page).substr(0, kSite.size()) == kSite);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The last byte picks the engine; the rest is the page.
  FuzzedDataProvider input(data, size);
  const int engine = input.ConsumeIntegralInRange<int>(1, 6);
  const std::string page = input.ConsumeRemainingBytesAsString();

  switch (engine) {
    case 1:
      check_count(page, trovix::engine1_search_count(page));
      check_rows(trovix::kEngine1Row, trovix::engine1_page_rows(page));
      break;
    case 2:
      check_count(page, trovix::engine2_search_count(page));
      check_rows(trovix::kEngine2Row, trovix::engine2_page_rows(page));
      break;
    case 3: {
      check_count(page, trovix::engine3_search_count(page));
      const trovix::PageRows rows = trovix::engine3_page_rows(page, kSite);
      check_rows(trovix::kEngine3Row, rows);
      // The detail-page column is the site's address plus the link found.
      for (const auto& cells : rows)
        FUZZ_CHECK(std::string_view(cells.back()).substr(0, kSite.size()) == kSite);
      break;
    }
    case 4: {
      const trovix::Engine4Page result = trovix::engine4_page(page);
      if (result.not_found)
        FUZZ_CHECK(result.rows.empty());
      else
        check_rows(trovix::kEngine4Row, result.rows);
      break;
    }
    case 5: {
      const trovix::CloudHits hits = trovix::engine5_hits(page, kSite);
      check_hits(trovix::kEngine5Row, hits);
      for (const auto& cells : hits.cells) FUZZ_CHECK(!cells.front().empty());
      FUZZ_CHECK(piece_of(page, trovix::engine5_share_address(page)));
      break;
    }
    default: {
      const trovix::SearchCount count = trovix::engine6_search_count(page);
      check_count(page, count);
      // The pages the count covers: none for no hits, else every started page.
      const long long hit_count = trovix::engine6_hit_count(count.count_text);
      const long long per_page = trovix::kEngine6Row.rows_per_page;
      FUZZ_CHECK(count.page_count == (hit_count <= 0 ? 0 : (hit_count + per_page - 1) / per_page));
      const trovix::CloudHits hits = trovix::engine6_hits(page, kSite);
      check_hits(trovix::kEngine6Row, hits);
      FUZZ_CHECK(static_cast<int>(hits.cells.size()) <= per_page);
      FUZZ_CHECK(piece_of(page, trovix::engine6_share_address(page)));
      break;
    }
  }
  // Any page may be a share page.
  (void)trovix::share_page_is_gone(page);
  return 0;
}
