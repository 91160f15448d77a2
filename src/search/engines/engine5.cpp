// 网盘引擎1: a cloud-disk share index whose result titles lead to detail
// pages holding the share address; every hit's share is fetched and judged.
#include <future>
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

extern const EngineRow kEngine5Row;

namespace {

constexpr int kPageLimit = 10;

FoundShare share_of_hit(const std::string& detail_address) {
  return share_at(engine5_share_address(web_request(detail_address, {.method = Method::post})));
}

}  // namespace

// The texts are written as the sites print them: "\n" and "\t" are the pages'
// own line feeds and tabs, and every space counts. Each piece below ends at one
// of the page's line feeds.

// clang-format off
const std::string& engine5_result_pattern() {
  static const std::string pattern =
      "<a href=\"(.*?)\" target=\"_blank\" rel=\"nofollow\" id=\"(.*?)\">(.*?)</a>";
  return pattern;
}
// clang-format on

CloudHits engine5_hits(std::string_view page, std::string_view site) {
  RegexMatcher matcher;
  matcher.match(engine5_result_pattern(), page);
  CloudHits hits;
  for (int j = 1; j <= kEngine5Row.rows_per_page; ++j) {
    // The site highlights the keyword in either letter case.
    std::string title =
        replace_many(matcher.submatch_text(j, 3), -1, 1, false, "<b>", "", "</b>", "");
    // A hit without a title means the site has nothing more: nothing after
    // it is requested.
    if (title.empty()) break;
    hits.cells.push_back({std::move(title)});
    hits.share_pages.push_back(std::string(site) + matcher.submatch_text(j, 1));
  }
  return hits;
}

std::string engine5_share_address(std::string_view detail_page) {
  static const std::string share_left = "rel=\"noreferrer external nofollow\" href=\"";
  static const std::string share_right = gbk("\" target=\"_blank\">点击下载</a>");
  return text_between(detail_page, share_left, share_right);
}

FirstExchange engine5_first_exchange(const EngineRow&, const std::string& site,
                                     const std::string& keyword, int timeout_seconds) {
  return first_page_exchange(site + "/zh/" + keyword + "_1", Method::post, timeout_seconds);
}

// The site has no count: its first hit's title tells it.
bool engine5_first_page_known(const EngineRow&, const FirstExchange& exchange) {
  RegexMatcher hits;
  hits.match(engine5_result_pattern(), exchange.page);
  return !hits.submatch_text(1, 3).empty();
}

SearchOutcome run_engine5(SearchContext& context) {
  static const std::string start_line = gbk("<<<1号网盘引擎已启动,正在加载~\r\n");
  static const std::string done_line = gbk("<<<1号网盘加载完成！\r\n");

  insert_engine_columns(context.results, context.engine);
  RowWriter rows(context.results, context.engine);
  // Page 1 is the first request, made through the failover over the
  // engine's addresses; the other pages go to the address that answered.
  const OpenedSite opened = open_engine_site(context);
  const std::string& site = opened.site;
  int page = 1;

  // Up to parallel_requests share chains are in flight; with more than one,
  // the next result page is fetched meanwhile once this one proved full.
  FetchPool pool(parallel_requests(context));
  auto queue_page = [&](int number) {
    if (number == 1)
      return pool.submit([&pool, &opened, &site] {
        return queue_shares(pool, engine5_hits(opened.first.page, site), share_of_hit);
      });
    // The site takes the keyword into its path as typed; the request routine
    // makes the address safe to send.
    return pool.submit(
        [&pool, address = site + "/zh/" + context.keyword() + "_" + number_to_text(number), &site] {
          return queue_shares(pool,
                              engine5_hits(web_request(address, {.method = Method::post}), site),
                              share_of_hit);
        });
  };
  std::optional<std::future<QueuedShares>> ahead;

  context.append_log(start_line);
  for (int pass = 1; pass <= kPageLimit; ++pass) {
    if (context.stop_requested()) return ended(SearchEnding::paused, pages_loaded_line(page - 1));
    QueuedShares result = (ahead ? std::move(*ahead) : queue_page(page)).get();
    ahead.reset();
    context.append_log(page_progress_line(context.engine, pass));

    const bool full = static_cast<int>(result.shares.size()) == context.engine.rows_per_page;
    if (full && pass < kPageLimit && pool.size() > 1) ahead = queue_page(page + 1);
    // Each row is added once its cells are known, so a sort or an export
    // meanwhile never sees a row without its share.
    for (std::size_t j = 0; j < result.shares.size(); ++j) {
      const FoundShare share = result.shares[j].get();
      rows.add_row({result.cells[j][0], share.address, share_state_text(share.state)});
    }
    ++page;
    if (!full) {
      // A page with fewer hits than a full page is the site's last.
      return listed(opened.first, done_line);
    }
  }
  return listed(opened.first);
}

// clang-format off
extern const EngineRow kEngine5Row{
    .caption = "网盘引擎1",
    .kind = EngineKind::cloud_disk,
    .columns = {{{"ID", 30, ColumnRole::row_number},
                 {"标题（右击下载）", 300, ColumnRole::title},
                 {"访问链接", 430, ColumnRole::share_address},
                 {"状态", 60, ColumnRole::share_state}}},
    .rows_per_page = 10,
    .progress_label = "1号网盘引",
    .services_key = "engine5",
    .default_site = "http://engine5.invalid",
    .entry = run_engine5,
    .first_request = engine5_first_exchange,
    .first_page_check = engine5_first_page_known};
// clang-format on

}  // namespace trovix
