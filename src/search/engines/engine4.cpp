// 种子引擎4: a torrent index paged by keyword and page number, sorted by
// creation time; it has no count and ends with a "Page not found" page.
#include <algorithm>

#include "search/engine_common.h"
#include "search/engine_pages.h"
#include "search/engine_sites.h"
#include "search/engines/engines.h"
#include "sites/first_request.h"
#include "sites/site_failover.h"
#include "web/codec.h"
#include "web/fetch_pool.h"
#include "web/regex_matcher.h"
#include "web/text_ops.h"
#include "web/web_request.h"

namespace trovix {

extern const EngineRow kEngine4Row;

namespace {

constexpr int kPageLimit = 100;

}  // namespace

// The texts are written as the sites print them: "\n" and "\t" are the pages'
// own line feeds and tabs, and every space counts. Each piece below ends at one
// of the page's line feeds.

// clang-format off
const std::string& engine4_facts_pattern() {
  static const std::string pattern = gbk(
      "<div class=\"media-more\">\n"
      "                <cite>创建日期：</cite><span class=\"label label-success\">(.*?)</span>&nbsp;&nbsp;&nbsp;\n"
      "                <cite>文件大小：</cite><span class=\"label label-warning\">(.*?)</span>&nbsp;&nbsp;&nbsp;\n"
      "                <cite>访问热度：</cite><span class=\"label label-primary\">(.*?)</span>&nbsp;&nbsp;&nbsp;\n"
      "\t\t\t\t<span class=\"media-down\"><a href=\"(.*?)\">");
  return pattern;
}

const std::string& engine4_title_pattern() {
  static const std::string pattern =
      "span class=\"highlight\">(.*?)\n"
      "                </a>\n";
  return pattern;
}
// clang-format on

Engine4Page engine4_page(std::string_view page) {
  // The phrase anywhere in a page ends the search.
  if (find_text(page, "Page not found") != -1) return {true, {}};
  RegexMatcher facts;
  RegexMatcher titles;
  facts.match(engine4_facts_pattern(), page);
  titles.match(engine4_title_pattern(), page);
  // The two match lists are paired by index only; the title keeps whatever
  // opening markup it has, only closing tags go (in any letter case).
  Engine4Page result;
  const int hits =
      std::min(std::max(facts.match_count(), titles.match_count()), kEngine4Row.rows_per_page);
  for (int j = 1; j <= hits; ++j)
    result.rows.push_back({replace_many(titles.submatch_text(j, 1), -1, 1, false, "</span>", ""),
                           facts.submatch_text(j, 1), facts.submatch_text(j, 2),
                           facts.submatch_text(j, 3), facts.submatch_text(j, 4)});
  return result;
}

FirstExchange engine4_first_exchange(const EngineRow&, const std::string& site,
                                     const std::string& keyword, int timeout_seconds) {
  return first_page_exchange(site + "search/" + keyword + "_ctime_1.html", Method::get,
                             timeout_seconds);
}

// The site has no count: its first hit's date tells it.
bool engine4_first_page_known(const EngineRow&, const FirstExchange& exchange) {
  RegexMatcher facts;
  facts.match(engine4_facts_pattern(), exchange.page);
  return !facts.submatch_text(1, 1).empty();
}

SearchOutcome run_engine4(SearchContext& context) {
  static const std::string start_line = gbk("<<<4号种子引擎已启动,正在加载~\r\n");

  insert_engine_columns(context.results, context.engine);
  RowWriter rows(context.results, context.engine);
  // Page 1 is the first request, made through the failover over the
  // engine's addresses; the other pages go to the address that answered.
  const OpenedSite opened = open_engine_site(context);
  const std::string& site = opened.site;
  int page = 1;

  context.append_log(start_line);
  // The end is known only from the site's end page, so the loop looks ahead
  // by at most parallel_requests - 1 pages; those past the end page are
  // abandoned when it comes.
  FetchPool pool(parallel_requests(context));
  PagesAhead<Engine4Page> pages(
      pool, pool.size(), kPageLimit, [&](int number) -> auto{
        if (number == 1)
          return std::function<Engine4Page()>(
              [&opened] { return engine4_page(opened.first.page); });
        // The keyword goes into the path as typed; the request routine makes the
        // address safe to send.
        return std::function<Engine4Page()>(
            [address = site + "search/" + context.keyword() + "_ctime_" + number_to_text(number) +
                       ".html"] { return engine4_page(web_request(address)); });
      });
  for (int pass = 1; pass <= kPageLimit; ++pass) {
    if (context.stop_requested()) return ended(SearchEnding::paused, pages_loaded_line(page - 1));
    const Engine4Page result = pages.take(page);
    // The site's end page, or a page without a hit, ends the search; the
    // line counts that page too.
    if (result.not_found || result.rows.empty()) {
      return listed(opened.first, pages_loaded_line(page));
    }
    rows.add_hits(result.rows);
    context.append_log(page_progress_line(context.engine, pass));
    ++page;
  }
  return listed(opened.first);
}

// clang-format off
extern const EngineRow kEngine4Row{
    .caption = "种子引擎4",
    .kind = EngineKind::torrent,
    .columns = {{{"ID", 50, ColumnRole::row_number},
                 {"标题（右击下载）", 400, ColumnRole::title},
                 {"收录时间", 75, ColumnRole::date},
                 {"文件大小", 75, ColumnRole::size},
                 {"下载热度", 90, ColumnRole::popularity},
                 {"磁力链接", 210, ColumnRole::magnet_link}}},
    .rows_per_page = 10,
    .progress_label = "4号种子引",
    .services_key = "engine4",
    .default_site = "http://engine4.invalid/",
    .entry = run_engine4,
    .first_request = engine4_first_exchange,
    .first_page_check = engine4_first_page_known};
// clang-format on

}  // namespace trovix
