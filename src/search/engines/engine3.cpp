// 种子引擎3: a torrent index whose result pages write each title with a small
// script and link every hit to a detail page (read later for its magnet link).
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

extern const EngineRow kEngine3Row;

namespace {

// The "Magnet Link" panel of a detail page, around the link (81 bytes,
// starting with a line feed, and 2).
constexpr std::string_view kPanelLeft =
    "\n<div class=\"panel-header\">\nMagnet Link\n</div>\n<div class=\"panel-body\">\n<a href=\"";
constexpr std::string_view kPanelRight = "\">";

// The title statement passes quoted pieces of percent escapes of the title's
// UTF-8 bytes, joined by "+", to decodeURIComponent; the keyword is marked
// with <b> inside the escapes.
std::string decode_title(std::string_view statement) {
  std::string text = text_between(statement, "document.write(decodeURIComponent(", "))");
  text = replace_many(text, -1, 1, false, "\"", "", "+", "");
  text = url_decode(text, true);
  return replace_many(text, -1, 1, false, "<b>", "", "</b>", "");
}

}  // namespace

// The texts are written as the sites print them: "\n" and "\t" are the pages'
// own line feeds and tabs, and every space counts. Each piece below ends at one
// of the page's line feeds.

// clang-format off
const std::string& engine3_link_pattern() {
  static const std::string pattern =
      "\n"
      "<a href=\"(.*?)\" target=\"_blank\"><script type=\"text/javascript\">(.*?);</script>";
  return pattern;
}

const std::string& engine3_facts_pattern() {
  static const std::string pattern = gbk(
      "\n"
      "<span>\n"
      "Create Time：\n"
      "<(.*?)>(.*?)</b>\n"
      "</span><span>\n"
      "File Size：\n"
      "<b class=\"cpill yellow-pill\">(.*?)</b>\n"
      "</span>\n"
      "<span>Hot：<b>(.*?)</b></span>");
  return pattern;
}
// clang-format on

SearchCount engine3_search_count(std::string_view first_page) {
  SearchCount count;
  count.count_text = text_between(first_page, "<span>About ", "results in ");
  count.time_text = text_between(first_page, "results in ", "milliseconds");
  // Page 1 is loaded even when the count cannot be read.
  count.page_count = std::max(1, page_count_of(count.count_text, kEngine3Row.rows_per_page));
  return count;
}

// The two match lists are paired by index only. A link without a title
// means the site has nothing more: the page's hits end before it.
PageRows engine3_page_rows(std::string_view page, std::string_view site) {
  RegexMatcher links;
  RegexMatcher facts;
  links.match(engine3_link_pattern(), page);
  facts.match(engine3_facts_pattern(), page);
  PageRows rows;
  const int hits = std::min(links.match_count(), kEngine3Row.rows_per_page);
  for (int j = 1; j <= hits; ++j) {
    std::string title = decode_title(links.submatch_text(j, 2));
    if (title.empty()) break;
    rows.push_back({std::move(title), facts.submatch_text(j, 2), facts.submatch_text(j, 3),
                    facts.submatch_text(j, 4), std::string(site) + links.submatch_text(j, 1)});
  }
  return rows;
}

FirstExchange engine3_first_exchange(const EngineRow&, const std::string& site,
                                     const std::string& keyword, int timeout_seconds) {
  return first_page_exchange(site + "/search/" + keyword + "/1-1.html", Method::get,
                             timeout_seconds);
}

bool engine3_first_page_known(const EngineRow&, const FirstExchange& exchange) {
  return engine3_search_count(exchange.page).markers_found();
}

SearchOutcome run_engine3(SearchContext& context) {
  static const std::string start_head = gbk("<<<3号种子引擎已启动,正在加载~\r\n<<<本次共检索到：");
  static const std::string start_results = gbk("条结果，约");
  static const std::string start_pages = gbk("页！用时");
  static const std::string stop_line = gbk("<<<本次加载完毕！\r\n");
  static const std::string done_line = gbk("<<<加载完成！\r\n");

  insert_engine_columns(context.results, context.engine);
  RowWriter rows(context.results, context.engine);
  const OpenedSite opened = open_engine_site(context);
  const std::string& site = opened.site;
  const int rows_per_page = kEngine3Row.rows_per_page;

  // The keyword goes into the path as typed; the request routine makes the
  // address safe to send.
  const SearchCount count = engine3_search_count(opened.first.page);
  const int page_count = count.page_count;
  context.append_log(start_head + count.count_text + start_results + number_to_text(page_count) +
                     start_pages + count.time_text + "\r\n");

  // Every page the count covers is loaded; the first result page is listed
  // from the first answer. Up to parallel_requests pages are fetched ahead
  // of the loop, the keyword box read for each as it is queued. Pages queued
  // past one that ends the list early are abandoned with the search.
  FetchPool pool(parallel_requests(context));
  PagesAhead<PageRows> pages(
      pool, pool.size(), page_count, [&](int number) -> std::function<PageRows()> {
        return result_page_plan(
            opened,
            site + "/search/" + context.keyword() + "/" + number_to_text(number) + "-1.html",
            [&site](std::string_view page) { return engine3_page_rows(page, site); });
      });
  for (int page = 1; page <= page_count; ++page) {
    if (context.stop_requested()) return ended(SearchEnding::paused, stop_line);
    if (rows.add_hits(pages.take(page)) < rows_per_page) {
      // A page with fewer hits than a full page is the site's last.
      return listed(opened.first, done_line);
    }
    context.append_log(page_progress_line(context.engine, page));
  }
  return listed(opened.first);
}

// The "磁力链接" column holds each hit's detail page, whose "Magnet Link"
// panel the magnet window cuts the link out of.
// clang-format off
extern const EngineRow kEngine3Row{
    .caption = "种子引擎3",
    .kind = EngineKind::torrent,
    .columns = {{{"ID", 50, ColumnRole::row_number},
                 {"标题（右击下载）", 400, ColumnRole::title},
                 {"收录时间", 90, ColumnRole::date},
                 {"文件大小", 90, ColumnRole::size},
                 {"下载热度", 90, ColumnRole::popularity},
                 {"磁力链接", 210, ColumnRole::detail_page}}},
    .menu = EngineMenu::torrent,
    .rows_per_page = 10,
    .progress_label = "3号种子引",
    .services_key = "engine3",
    .default_site = "http://engine3.invalid",
    .entry = run_engine3,
    .first_request = engine3_first_exchange,
    .first_page_check = engine3_first_page_known,
    .magnet_left_marker = kPanelLeft,
    .magnet_right_marker = kPanelRight};
// clang-format on

}  // namespace trovix
