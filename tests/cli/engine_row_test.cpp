// A seventh engine is one unit that defines its row, plus its place in a
// list: the unit written here and a list of the program's engines with it
// go through the command line's engine check, a whole search with failover,
// the column roles (link, detail page), the filter's size column and the
// site check, without any other file knowing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "results/link_column.h"
#include "results/result_filter.h"
#include "search/engine_common.h"
#include "search/engine_list.h"
#include "search/engine_sites.h"
#include "search/results_list.h"
#include "sites/first_request.h"
#include "sites/service_addresses.h"
#include "sites/site_check.h"
#include "sites/site_failover.h"
#include "support/command_line.h"
#include "web/codec.h"
#include "web/text_ops.h"

namespace trovix {
namespace {

// The seventh engine's unit, as search/engines/engine7.cpp would hold it. Its
// "site" answers without a network: a host named "down…" does not answer, one
// named "parked…" serves a page without the engine's marker.
FirstExchange seventh_first_exchange(const EngineRow&, const std::string& site,
                                     const std::string& keyword, int /*timeout_seconds*/) {
  FirstExchange exchange;
  if (site.find("//down") != std::string::npos) {
    exchange.status = "706 could not connect";
    return exchange;
  }
  exchange.status = "200 OK";
  exchange.answered = true;
  exchange.page = site.find("//parked") != std::string::npos ? "<html>domain for sale</html>"
                                                             : "<p>hits for " + keyword + "</p>";
  return exchange;
}

bool seventh_first_page_known(const EngineRow&, const FirstExchange& exchange) {
  return exchange.page.find("<p>hits for ") != std::string::npos;
}

SearchOutcome run_seventh_engine(SearchContext& context) {
  insert_engine_columns(context.results, context.engine);
  const OpenedSite opened = open_engine_site(context);
  RowWriter rows(context.results, context.engine);
  context.append_log(page_progress_line(context.engine, 1));
  for (int j = 1; j <= context.engine.rows_per_page; ++j)
    rows.add_row({gbk("第七号结果") + number_to_text(j), number_to_text(j * 100) + " MB",
                  opened.site + "item/" + number_to_text(j)});
  return listed(opened.first, gbk("<<<第七号加载完成！\r\n"));
}

const EngineRow kSeventhRow{.caption = "种子引擎7",
                            .kind = EngineKind::torrent,
                            .columns = {{{"ID", 40, ColumnRole::row_number},
                                         {"标题（右击下载）", 300, ColumnRole::title},
                                         {"大小", 60, ColumnRole::size},
                                         {"详情页", 260, ColumnRole::detail_page}}},
                            .menu = EngineMenu::torrent,
                            .rows_per_page = 3,
                            .progress_label = "7号种子引",
                            .services_key = "engine7",
                            .default_site = "http://engine7.invalid/",
                            .entry = run_seventh_engine,
                            .first_request = seventh_first_exchange,
                            .first_page_check = seventh_first_page_known};

// The program's engines, the seventh after the six sites.
EngineList with_seventh() {
  std::vector<const EngineRow*> rows = program_engines().rows();
  const auto first_hidden =
      std::find_if(rows.begin(), rows.end(), [](const EngineRow* row) { return !row->offered; });
  rows.insert(first_hidden, &kSeventhRow);
  return EngineList(std::move(rows));
}

class SeventhEngine : public testing::CommandLineTest {
 protected:
  void SetUp() override {
    CommandLineTest::SetUp();
    forget_working_sites();
  }
  void TearDown() override {
    forget_working_sites();
    CommandLineTest::TearDown();
  }
  std::string services(const std::string& sites) const {
    return write("services.ini", "[sites]\nengine7 = " + sites + "\n");
  }
  const EngineList engines = with_seventh();
};

TEST_F(SeventhEngine, CommandLineTakesTheRowAndRunsItsUnit) {
  ASSERT_EQ(engines.number_of(&kSeventhRow), 7);
  const std::string file = services("http://down.example/ http://live.example/");
  // The program's list knows neither the engine nor its key.
  const testing::CommandLineRun refused =
      testing::run_trovix({"search", "--engine", "7", "--services", file, "linux"});
  EXPECT_EQ(refused.code, 2);
  EXPECT_NE(refused.err.find("unknown engine \"7\" (engines are 0 to 6)"), std::string::npos)
      << refused.err;

  const testing::CommandLineRun r =
      testing::run_trovix({"search", "--engine", "7", "--services", file, "linux"}, engines);
  ASSERT_EQ(r.code, 0) << r.err;
  // The failover passed the address that did not answer to the unit's request.
  EXPECT_EQ(r.out,
            "ID\t标题（右击下载）\t大小\t详情页\n"
            "1\t第七号结果1\t100 MB\thttp://live.example/item/1\n"
            "2\t第七号结果2\t200 MB\thttp://live.example/item/2\n"
            "3\t第七号结果3\t300 MB\thttp://live.example/item/3\n");
  EXPECT_NE(r.err.find("<<<7号种子引正在加载1页内容\n<<<第七号加载完成！\n"), std::string::npos)
      << r.err;
  EXPECT_NE(testing::run_trovix({"--help"}, engines).out.find("  7  种子引擎7  torrent index\n"),
            std::string::npos);

  // The filter finds the size by its role.
  const testing::CommandLineRun sized = testing::run_trovix(
      {"search", "--engine", "7", "--services", file, "--min-size", "150MB", "linux"}, engines);
  ASSERT_EQ(sized.code, 0) << sized.err;
  EXPECT_EQ(testing::lines_of(sized.out).size(), 3u) << sized.out;
  EXPECT_NE(sized.err.find("the filter shows 2 of 3 rows"), std::string::npos) << sized.err;
}

TEST_F(SeventhEngine, OnItsPlaceholderTheSearchSaysWhereItsSiteIsSet) {
  const testing::CommandLineRun r =
      testing::run_trovix({"search", "--engine", "7", "linux"}, engines);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("engine 7 has no site address configured (only its built-in "
                       "placeholder); set engine7 in [sites]"),
            std::string::npos)
      << r.err;
}

TEST_F(SeventhEngine, ColumnRolesGiveTheLinkAndDetailColumns) {
  MemoryResultsList list;
  insert_engine_columns(list, kSeventhRow);
  ASSERT_EQ(list.column_count(), 4);
  EXPECT_EQ(list.header_text(3), gbk("详情页"));
  EXPECT_EQ(list.column_width(3), 260);
  list.append_row({"1", gbk("标题"), "1 GB", "http://live.example/item/1"});
  list.select_row(0);

  EXPECT_EQ(link_column(&kSeventhRow), 3);
  EXPECT_EQ(detail_column(&kSeventhRow), 3);
  EXPECT_EQ(selected_link(list, &kSeventhRow), "http://live.example/item/1");
  EXPECT_EQ(context_menu_for(&kSeventhRow), ContextMenu::torrent);
  EXPECT_TRUE(is_torrent_engine(&kSeventhRow));

  const FilterColumns columns = filter_columns_of(list, engines);
  EXPECT_EQ(columns.title, 1);
  EXPECT_EQ(columns.size, 2);
  EXPECT_EQ(columns.link, 3);
  EXPECT_EQ(columns.state, -1);
  // A list that does not know the engine reads no columns from its titles.
  EXPECT_EQ(filter_columns_of(list, program_engines()).size, -1);
}

TEST_F(SeventhEngine, SiteCheckProbesItsAddressesWithItsOwnMarkers) {
  ServiceAddresses addresses = default_service_addresses(engines);
  EXPECT_EQ(engine_sites(addresses, kSeventhRow),
            std::vector<std::string>{"http://engine7.invalid/"});
  EXPECT_TRUE(
      parse_service_addresses(
          "[sites]\nengine7 = http://down.example/ http://parked.example/ http://live.example/\n",
          "services.ini", addresses)
          .empty());

  std::vector<SiteTarget> targets = engine_site_targets(engines, addresses);
  std::erase_if(targets, [](const SiteTarget& t) { return t.name != kSeventhRow.services_key; });
  ASSERT_EQ(targets.size(), 3u);
  EXPECT_EQ(targets[0].name, "engine7");
  const std::vector<SiteReport> reports = check_sites(targets, 2, 5);
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0].probe.state, SiteState::unreachable);
  EXPECT_EQ(reports[0].probe.detail, "706 could not connect");
  EXPECT_EQ(reports[1].probe.state, SiteState::changed);
  EXPECT_EQ(reports[2].probe.state, SiteState::ok);

  // Every engine of the list needs an ok address, the seventh too.
  std::vector<SiteReport> all;
  for (const EngineRow* engine : program_engines().offered())
    all.push_back(
        {std::string(engine->services_key), SiteKind::engine, "", {SiteState::ok, "200 OK"}, {}});
  EXPECT_TRUE(every_engine_reachable(program_engines(), all));
  EXPECT_FALSE(every_engine_reachable(engines, all));
  all.insert(all.end(), reports.begin(), reports.begin() + 2);
  EXPECT_FALSE(every_engine_reachable(engines, all));
  all.push_back(reports[2]);
  EXPECT_TRUE(every_engine_reachable(engines, all));
}

}  // namespace
}  // namespace trovix
