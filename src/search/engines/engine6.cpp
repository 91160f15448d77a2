// 网盘引擎2: a cloud-disk share index over HTTPS. The first result page gives
// the hit count; each hit's share address comes from a redirect page of the
// site, and every share is fetched and judged.
#include <algorithm>
#include <cmath>
#include <future>
#include <limits>
#include <optional>
#include <vector>

#include "search/engine_common.h"
#include "search/engine_pages.h"
#include "search/engine_sites.h"
#include "search/engines/engines.h"
#include "search/share_check.h"
#include "sites/first_request.h"
#include "sites/site_failover.h"
#include "web/codec.h"
#include "web/fetch_pool.h"
#include "web/regex_matcher.h"
#include "web/text_ops.h"
#include "web/web_request.h"

namespace trovix {

extern const EngineRow kEngine6Row;

namespace {

// The markers around the hit count on a result page.
const std::string& count_left() {
  static const std::string marker = gbk("共有<span>");
  return marker;
}
const std::string& count_right() {
  static const std::string marker = gbk("</span>条记录</h2>");
  return marker;
}

FoundShare share_of_hit(const std::string& redirect_address) {
  return share_at(engine6_share_address(web_request(redirect_address)));
}

}  // namespace

// The texts are written as the sites print them: "\n" and "\t" are the pages'
// own line feeds and tabs, and every space counts. Each piece below ends at one
// of the page's line feeds.

// clang-format off
const std::string& engine6_file_pattern() {
  static const std::string pattern =
      "<a target=\"_blank\" href=\"/share/file/(.*?)\" title=\"(.*?)\" >";
  return pattern;
}

const std::string& engine6_time_pattern() {
  static const std::string pattern =
      "<span class=\"fdt\">(.*?)</span>";
  return pattern;
}
// clang-format on

// The count as the site writes it, cut toward zero. Only the leading number
// counts, so "1,234" reads as 1. A count beyond the integer range is held at
// its edge instead of overflowing.
int engine6_hit_count(std::string_view count_text) {
  const double count = std::trunc(to_number(count_text));
  if (std::isnan(count)) return 0;
  if (count >= static_cast<double>(std::numeric_limits<int>::max()))
    return std::numeric_limits<int>::max();
  if (count <= static_cast<double>(std::numeric_limits<int>::min()))
    return std::numeric_limits<int>::min();
  return static_cast<int>(count);
}

SearchCount engine6_search_count(std::string_view first_page) {
  SearchCount count;
  count.count_text = text_between(first_page, count_left(), count_right());
  // The pages the count covers, a short last page included.
  count.page_count = pages_for_hits(engine6_hit_count(count.count_text), kEngine6Row.rows_per_page);
  return count;
}

// File ids and times are paired by match index only; a page lists as many
// hits as it has files, and no redirect page is asked for a hit it lacks.
CloudHits engine6_hits(std::string_view page, std::string_view site) {
  RegexMatcher files;
  RegexMatcher times;
  files.match(engine6_file_pattern(), page);
  times.match(engine6_time_pattern(), page);
  CloudHits hits;
  const int count = std::min(files.match_count(), kEngine6Row.rows_per_page);
  for (int j = 1; j <= count; ++j) {
    hits.cells.push_back({files.submatch_text(j, 2), times.submatch_text(j, 1)});
    hits.share_pages.push_back(std::string(site) +
                               "/redirect/file?id=" + files.submatch_text(j, 1));
  }
  return hits;
}

std::string engine6_share_address(std::string_view redirect_page) {
  static const std::string share_left = gbk("打开...</p> <p>");
  static const std::string share_right = "</p></div>";
  return text_between(redirect_page, share_left, share_right);
}

FirstExchange engine6_first_exchange(const EngineRow&, const std::string& site,
                                     const std::string& keyword, int timeout_seconds) {
  return first_page_exchange(site + "/share/o1kw" + keyword + "pg1", Method::get, timeout_seconds);
}

// Both count markers, whatever stands between them.
bool engine6_first_page_known(const EngineRow&, const FirstExchange& exchange) {
  return find_text(exchange.page, count_left()) != -1 &&
         find_text(exchange.page, count_right()) != -1;
}

SearchOutcome run_engine6(SearchContext& context) {
  static const std::string start_line = gbk("<<<2号网盘引擎已启动,正在加载~\r\n<<<本次共检索到：");
  static const std::string results_tail = gbk("条结果\r\n");

  insert_engine_columns(context.results, context.engine);
  RowWriter rows(context.results, context.engine);
  const OpenedSite opened = open_engine_site(context);
  const std::string& site = opened.site;

  // The first result page gives the count and is listed as page 1.
  const SearchCount count = engine6_search_count(opened.first.page);
  context.append_log(start_line + number_to_text(engine6_hit_count(count.count_text)) +
                     results_tail);

  // Up to parallel_requests share chains are in flight; with more than one,
  // the next result page is fetched meanwhile. The keyword box is read for
  // each page as it is queued.
  FetchPool pool(parallel_requests(context));
  auto queue_page = [&](int number) {
    return pool.submit(result_page_plan(
        opened, site + "/share/o1kw" + context.keyword() + "pg" + number_to_text(number),
        [&pool, &site](std::string_view page) {
          return queue_shares(pool, engine6_hits(page, site), share_of_hit);
        }));
  };
  std::optional<std::future<QueuedShares>> ahead;

  const int page_count = count.page_count;
  int loaded = 0;
  for (int page = 1; page <= page_count; ++page) {
    if (context.stop_requested()) return ended(SearchEnding::paused, pages_loaded_line(loaded));
    QueuedShares result = (ahead ? std::move(*ahead) : queue_page(page)).get();
    ahead.reset();
    context.append_log(page_progress_line(context.engine, page));

    if (page < page_count && pool.size() > 1) ahead = queue_page(page + 1);
    // Each row is added once its cells are known (see engine 5).
    for (std::size_t j = 0; j < result.shares.size(); ++j) {
      const FoundShare share = result.shares[j].get();
      rows.add_row(
          {result.cells[j][0], result.cells[j][1], share.address, share_state_text(share.state)});
    }
    loaded = page;
  }
  // A count of 0 (or one that is not a number) loads no page.
  return listed(opened.first, all_pages_loaded_line(loaded));
}

// clang-format off
extern const EngineRow kEngine6Row{
    .caption = "网盘引擎2",
    .kind = EngineKind::cloud_disk,
    .columns = {{{"ID", 35, ColumnRole::row_number},
                 {"标题（右击下载）", 200, ColumnRole::title},
                 {"收录时间", 90, ColumnRole::date},
                 {"访问链接", 427, ColumnRole::share_address},
                 {"状态", 60, ColumnRole::share_state}}},
    .rows_per_page = 10,
    .progress_label = "2号网盘引",
    .services_key = "engine6",
    .default_site = "https://engine6.invalid",
    .entry = run_engine6,
    .first_request = engine6_first_exchange,
    .first_page_check = engine6_first_page_known};
// clang-format on

}  // namespace trovix
