// 种子引擎1: a torrent index whose search form answers a POST with a redirect
// to the result pages of a site-side search token.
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

extern const EngineRow kEngine1Row;

namespace {

constexpr int kPageLimit = 100;  // the site lists no more than this many pages

// The site marks the keyword with <b> and appends its Hot/New badges inside
// the title; the clean-up respects letter case, so an upper-case <B> stays.
std::string clean_title(std::string_view title) {
  const std::string first =
      replace_many(title, -1, 1, true, "<b>", "", "</b>", "", "</a><sup>Hot</sup>&nbsp;", "",
                   "</a><sup>New</sup>&nbsp;", "", "<sup>Hot</sup>&nbsp;", "");
  return replace_many(first, -1, 1, true, "</a>", "");
}

}  // namespace

// The texts are written as the sites print them: "\n" and "\t" are the pages'
// own line feeds and tabs, and every space counts. Each piece below ends at one
// of the page's line feeds.

// clang-format off
const std::string& engine1_result_pattern() {
  static const std::string pattern = gbk(
      "target=\"_blank\">(.*?)</dt>\n"
      "\t\t\t\t\t\n"
      "\t\t\t\t\t<dd class='attr'><span>收录时间:<b>(.*?)</b></span><span>文件大小:<b>(.*?)</b></span><span>文件数:<b>(.*?)</b></span><span>下载速度:<b>(.*?)</b></span>&nbsp;&nbsp;<span>人气:<b>(.*?)</b></span><span><a style='color:#777;' href='(.*?)' >磁力链接</a>");
  return pattern;
}
// clang-format on

SearchCount engine1_search_count(std::string_view first_page) {
  static const std::string nothing_found = gbk("找到相关搜索结果，请尝试更换关键词重新搜");
  static const std::string count_left = gbk("搜索到");
  static const std::string count_right = gbk("个BT种子，显示前");
  static const std::string time_left = gbk("个，用时");
  static const std::string time_right = gbk("秒。");
  static const std::string seconds = gbk("秒");
  SearchCount count;
  count.nothing_found = find_text(first_page, nothing_found) != -1;
  count.count_text = text_between(first_page, count_left, count_right);
  count.time_text = text_between(first_page, time_left, time_right) + seconds;
  count.page_count = page_count_of(count.count_text, kEngine1Row.rows_per_page);
  return count;
}

PageRows engine1_page_rows(std::string_view page) {
  RegexMatcher matcher;
  matcher.match(engine1_result_pattern(), page);
  PageRows rows;
  const int hits = std::min(matcher.match_count(), kEngine1Row.rows_per_page);
  for (int j = 1; j <= hits; ++j)
    rows.push_back({clean_title(matcher.submatch_text(j, 1)), matcher.submatch_text(j, 2),
                    matcher.submatch_text(j, 3), matcher.submatch_text(j, 6),
                    matcher.submatch_text(j, 7)});
  return rows;
}

// The form answers with a redirect to the search's first result page; the
// address is read from the raw header block, which the site ends with its
// Server line. A redirect to a host that then fails counts as no answer.
FirstExchange engine1_first_exchange(const EngineRow&, const std::string& site,
                                     const std::string& keyword, int timeout_seconds) {
  FirstExchange exchange;
  const std::string form_body = "keyword=" + url_encode(keyword, false, true);
  const Response form = fetch(site, {.method = Method::post,
                                     .body = form_body,
                                     .follow_redirects = false,
                                     .timeout_seconds = timeout_seconds});
  exchange.redirect =
      replace_many(text_between(form.headers, "Location: ", "Server"), -1, 1, false, "\r\n", "");
  exchange.address = exchange.redirect;
  Response page = fetch(exchange.redirect, {.timeout_seconds = timeout_seconds});
  exchange.page = std::move(page.body);
  // Without a redirect the form's own answer decides: the site answered, but
  // not as the engine expects.
  const Response& decides = !form.answered() || exchange.redirect.empty() ? form : page;
  exchange.status = decides.status_text;
  exchange.answered = decides.answered();
  return exchange;
}

bool engine1_first_page_known(const EngineRow&, const FirstExchange& exchange) {
  return engine1_search_count(exchange.page).markers_found();
}

SearchOutcome run_engine1(SearchContext& context) {
  static const std::string nothing_line = gbk("<<<好像什么都没有找到，换一个搜索引擎试试吧~\r\n");
  static const std::string lost_line = gbk("<<<软件和服务器失联啦，请重试！\r\n");
  static const std::string start_head = gbk("<<<1号种子引擎已启动,正在加载~\r\n<<<本次共检索到：");
  static const std::string start_results = gbk("条结果，约");
  static const std::string start_pages = gbk("页，耗时！");
  static const std::string limit_line = gbk("<<<已达到搜索上限，请更换搜索关键词！\r\n");

  insert_engine_columns(context.results, context.engine);
  RowWriter rows(context.results, context.engine);

  // The form posts the keyword and is redirected to the search's first
  // result page; the site's token is in that address.
  const OpenedSite opened = open_engine_site(context);
  const std::string& site = opened.site;
  const std::string token = text_between(opened.first.redirect, "/search/", "/1");
  const SearchCount count = engine1_search_count(opened.first.page);
  if (count.nothing_found) {
    return ended(SearchEnding::nothing_found, nothing_line);
  }
  if (count.count_text.empty()) {
    return ended(SearchEnding::site_lost, lost_line);
  }
  const int page_count = count.page_count;
  context.append_log(start_head + count.count_text + start_results + number_to_text(page_count) +
                     start_pages + count.time_text + "\r\n");

  // The pages the loop lists are known now: up to parallel_requests of them
  // are fetched ahead of it, and the loop takes them in order. The page the
  // form led to is page 1 and is listed from that answer.
  FetchPool pool(parallel_requests(context));
  PagesAhead<PageRows> pages(pool, pool.size(), std::min(page_count, kPageLimit),
                             [&](int number) -> std::function<PageRows()> {
                               return result_page_plan(opened,
                                                       site + "search/" + token + "/" +
                                                           number_to_text(number) + "/1/0.html",
                                                       engine1_page_rows);
                             });
  int loaded = 0;
  for (int page = 1; page <= page_count; ++page) {
    if (context.stop_requested()) return ended(SearchEnding::paused, pages_loaded_line(loaded));
    if (page == kPageLimit + 1) {
      return ended(SearchEnding::all_loaded, limit_line);
    }
    context.append_log(page_progress_line(context.engine, page));
    rows.add_hits(pages.take(page));
    loaded = page;
  }
  // A count of 0 (or one that is not a number) loads no page.
  return ended(SearchEnding::all_loaded, all_pages_loaded_line(loaded));
}

// clang-format off
extern const EngineRow kEngine1Row{
    .caption = "种子引擎1",
    .kind = EngineKind::torrent,
    .columns = {{{"ID", 30, ColumnRole::row_number},
                 {"标题（右击下载）", 350, ColumnRole::title},
                 {"收录时间", 90, ColumnRole::date},
                 {"文件大小", 65, ColumnRole::size},
                 {"人气值", 65, ColumnRole::popularity},
                 {"磁力链接", 210, ColumnRole::magnet_link}}},
    .rows_per_page = 20,
    .progress_label = "1号种子引",
    .services_key = "engine1",
    .default_site = "http://engine1.invalid/",
    .entry = run_engine1,
    .first_request = engine1_first_exchange,
    .first_page_check = engine1_first_page_known};
// clang-format on

}  // namespace trovix
