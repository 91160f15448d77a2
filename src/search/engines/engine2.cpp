// 种子引擎2: a torrent index that takes the keyword and the page number in the
// query string.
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

extern const EngineRow kEngine2Row;

namespace {

std::string clean_title(std::string_view title) {
  return replace_many(title, -1, 1, true, "</span><span class='highlight'>", "",
                      "<span class='highlight'>", "", "</span>", "");
}

}  // namespace

// The texts are written as the sites print them: "\n" and "\t" are the pages'
// own line feeds and tabs, and every space counts. Each piece below ends at one
// of the page's line feeds.

// clang-format off
const std::string& engine2_result_pattern() {
  static const std::string pattern = gbk(
      "<h5 class=\"h\">(.*?)</h5>\n"
      "\t\t\t\t</a>\n"
      "\t\t\t\t<div>\n"
      "\t\t\t\t\t<span style=\"padding-right: 10px; vertical-align: middle;\">收录时间：<span\n"
      "\t\t\t\t\t\tclass=\"prop_val\">(.*?)</span></span> <span\n"
      "\t\t\t\t\t\tstyle=\"padding-right: 10px; vertical-align: middle;\">大小：<span\n"
      "\t\t\t\t\t\tclass=\"prop_val\">(.*?)</span></span> <span\n"
      "\t\t\t\t\t\tstyle=\"padding-right: 10px; vertical-align: middle;\">文件数：<span\n"
      "\t\t\t\t\t\tclass=\"prop_val\">(.*?)</span></span> <a\n"
      "\t\t\t\t\t\thref=\"(.*?)\">\n");
  return pattern;
}
// clang-format on

SearchCount engine2_search_count(std::string_view first_page) {
  static const std::string nothing_found = gbk("很抱歉，没有找到有关");
  static const std::string count_left = gbk("共找到");
  static const std::string count_right = gbk("条结果, 用时");
  static const std::string time_right = gbk("秒");
  SearchCount count;
  count.nothing_found = find_text(first_page, nothing_found) != -1;
  count.count_text = text_between(first_page, count_left, count_right);
  count.time_text =
      replace_many(text_between(first_page, count_right, time_right), -1, 1, false, " ", "");
  count.page_count = page_count_of(count.count_text, kEngine2Row.rows_per_page);
  return count;
}

PageRows engine2_page_rows(std::string_view page) {
  RegexMatcher matcher;
  matcher.match(engine2_result_pattern(), page);
  PageRows rows;
  const int hits = std::min(matcher.match_count(), kEngine2Row.rows_per_page);
  for (int j = 1; j <= hits; ++j)
    rows.push_back({clean_title(matcher.submatch_text(j, 1)), matcher.submatch_text(j, 2),
                    matcher.submatch_text(j, 3), matcher.submatch_text(j, 5)});
  return rows;
}

FirstExchange engine2_first_exchange(const EngineRow&, const std::string& site,
                                     const std::string& keyword, int timeout_seconds) {
  return first_page_exchange(site + "search?keyword=" + url_encode(keyword, true, true) + "&p=1",
                             Method::get, timeout_seconds);
}

bool engine2_first_page_known(const EngineRow&, const FirstExchange& exchange) {
  return engine2_search_count(exchange.page).markers_found();
}

SearchOutcome run_engine2(SearchContext& context) {
  static const std::string nothing_line = gbk("好像什么都没有找到，换一个搜索引擎试试吧~\r\n");
  static const std::string lost_line = gbk("<<<软件和服务器失联啦，请更换搜索引擎！\r\n");
  static const std::string start_head = gbk("<<<2号种子引擎已启动,正在加载~\r\n<<<本次共检索到：");
  static const std::string start_results = gbk("条结果，约");
  static const std::string start_pages = gbk("页！用时");
  static const std::string start_tail = gbk("秒\r\n");

  insert_engine_columns(context.results, context.engine);
  RowWriter rows(context.results, context.engine);
  const OpenedSite opened = open_engine_site(context);
  const std::string& site = opened.site;
  // The keyword box is read again for every page (when the page is queued):
  // a keyword changed during the search changes the later requests.
  auto page_address = [&](int number) {
    return site + "search?keyword=" + url_encode(context.keyword(), true, true) +
           "&p=" + number_to_text(number);
  };

  const SearchCount count = engine2_search_count(opened.first.page);
  if (count.nothing_found) {
    return ended(SearchEnding::nothing_found, nothing_line);
  }
  if (count.count_text.empty()) {
    return ended(SearchEnding::site_lost, lost_line);
  }
  const int page_count = count.page_count;
  context.append_log(start_head + count.count_text + start_results + number_to_text(page_count) +
                     start_pages + count.time_text + start_tail);

  // The pages the loop lists are known now: up to parallel_requests of them
  // are fetched ahead of it, and the loop takes them in order. Page 1 is
  // listed from the first answer when the keyword box still asks for it.
  FetchPool pool(parallel_requests(context));
  PagesAhead<PageRows> pages(
      pool, pool.size(), page_count, [&](int number) -> std::function<PageRows()> {
        return result_page_plan(opened, page_address(number), engine2_page_rows);
      });
  int loaded = 0;
  for (int page = 1; page <= page_count; ++page) {
    if (context.stop_requested()) return ended(SearchEnding::paused, pages_loaded_line(loaded));
    const PageRows page_rows = pages.take(page);
    context.append_log(page_progress_line(context.engine, page));
    rows.add_hits(page_rows);
    loaded = page;
  }
  // A count of 0 (or one that is not a number) loads no page.
  return ended(SearchEnding::all_loaded, all_pages_loaded_line(loaded));
}

// clang-format off
extern const EngineRow kEngine2Row{
    .caption = "种子引擎2",
    .kind = EngineKind::torrent,
    .columns = {{{"ID", 30, ColumnRole::row_number},
                 {"标题（右击下载）", 400, ColumnRole::title},
                 {"收录时间", 90, ColumnRole::date},
                 {"文件大小", 70, ColumnRole::size},
                 {"磁力链接", 220, ColumnRole::magnet_link}}},
    .rows_per_page = 20,
    .progress_label = "2号种子引",
    .services_key = "engine2",
    .default_site = "http://engine2.invalid/",
    .entry = run_engine2,
    .first_request = engine2_first_exchange,
    .first_page_check = engine2_first_page_known};
// clang-format on

}  // namespace trovix
