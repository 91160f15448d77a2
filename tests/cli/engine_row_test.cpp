// A seventh engine is one table row plus one unit: a row installed for the
// test's duration, with its unit written here, goes through the command
// line's engine check and a whole search run, the column set, the link
// column and context menu, and the site check, without any other file
// knowing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "results/link_column.h"
#include "search/engine_common.h"
#include "search/engine_table.h"
#include "search/first_request.h"
#include "search/results_list.h"
#include "search/service_addresses.h"
#include "search/site_check.h"
#include "search/site_failover.h"
#include "support/command_line.h"
#include "web/codec.h"
#include "web/text_ops.h"

namespace trovix {
namespace {

// The seventh engine's unit, as search/engines/engine7.cpp would hold it. Its
// "site" answers without a network: a host named "down…" does not answer, one
// named "parked…" serves a page without the engine's marker.
constexpr int kSeventh = kEngineCount + 1;

FirstExchange seventh_first_exchange(const std::string& site, const std::string& keyword,
                                     int /*timeout_seconds*/) {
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

bool seventh_first_page_known(const FirstExchange& exchange) {
  return exchange.page.find("<p>hits for ") != std::string::npos;
}

void run_seventh_engine(SearchContext& context) {
  insert_engine_columns(context.results, kSeventh);
  const OpenedSite opened = open_engine_site(context, kSeventh);
  RowWriter rows(context.results);
  context.append_log(page_progress_line(kSeventh, 1));
  for (int j = 1; j <= gbk_engine_row(kSeventh).rows_per_page; ++j)
    rows.add_row(
        {gbk("第七号结果") + number_to_text(j), opened.site + "item/" + number_to_text(j)});
  context.enable_search_button();
}

// The program's rows and the seventh.
std::array<EngineInfo, kEngineCount + 1> table_with_seventh() {
  std::array<EngineInfo, kEngineCount + 1> table{};
  std::copy(kEngineTable.begin(), kEngineTable.end(), table.begin());
  table.back() = {.number = kSeventh,
                  .caption = "种子引擎7",
                  .kind = EngineKind::torrent,
                  .columns = {{{"ID", 40}, {"标题（右击下载）", 300}, {"详情页", 260}}},
                  .link_column = 2,
                  .detail_column = 2,
                  .menu = EngineMenu::torrent,
                  .rows_per_page = 3,
                  .progress_label = "7号种子引",
                  .services_key = "engine7",
                  .default_site = "http://engine7.invalid/",
                  .entry = run_seventh_engine,
                  .first_request = seventh_first_exchange,
                  .first_page_check = seventh_first_page_known};
  return table;
}

const std::array<EngineInfo, kEngineCount + 1> kWithSeventh = table_with_seventh();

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
};

TEST_F(SeventhEngine, CommandLineTakesTheRowAndRunsItsUnit) {
  const std::string file = services("http://down.example/ http://live.example/");
  const testing::CommandLineRun refused =
      testing::run_trovix({"search", "--engine", "7", "--services", file, "linux"});
  EXPECT_EQ(refused.code, 2);
  EXPECT_NE(refused.err.find("unknown engine \"7\""), std::string::npos) << refused.err;

  const ScopedEngineTable seventh(kWithSeventh);
  const testing::CommandLineRun r =
      testing::run_trovix({"search", "--engine", "7", "--services", file, "linux"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The failover passed the address that did not answer to the unit's request.
  EXPECT_EQ(r.out,
            "ID\t标题（右击下载）\t详情页\n"
            "1\t第七号结果1\thttp://live.example/item/1\n"
            "2\t第七号结果2\thttp://live.example/item/2\n"
            "3\t第七号结果3\thttp://live.example/item/3\n");
  EXPECT_NE(r.err.find("<<<7号种子引正在加载1页内容\n"), std::string::npos) << r.err;
}

TEST_F(SeventhEngine, ColumnSetLinkColumnAndMenuComeFromTheRow) {
  MemoryResultsList list;
  {
    const ScopedEngineTable seventh(kWithSeventh);
    const GbkEngineRow& row = gbk_engine_row(kSeventh);
    EXPECT_EQ(row.rows_per_page, 3);
    EXPECT_EQ(row.progress_label, gbk("7号种子引"));
    insert_engine_columns(list, kSeventh);
    ASSERT_EQ(list.column_count(), 3);
    EXPECT_EQ(list.header_text(2), gbk("详情页"));
    EXPECT_EQ(list.column_width(2), 260);
    list.append_row({"1", gbk("标题"), "http://live.example/item/1"});
    list.select_row(0);

    EXPECT_EQ(link_column(kSeventh), 2);
    EXPECT_EQ(selected_link(list, kSeventh), "http://live.example/item/1");
    EXPECT_EQ(detail_column(kSeventh), 2);
    EXPECT_EQ(context_menu_for(kSeventh), ContextMenu::torrent);
    EXPECT_TRUE(is_torrent_engine(kSeventh));
    // The program's rows are unchanged beside it.
    EXPECT_EQ(context_menu_for(3), ContextMenu::torrent);
    EXPECT_EQ(context_menu_for(2), ContextMenu::normal);
  }
  // Gone with the table.
  EXPECT_TRUE(gbk_engine_row(kSeventh).columns.empty());
  EXPECT_EQ(link_column(kSeventh), -1);
  EXPECT_EQ(selected_link(list, kSeventh), "");
  EXPECT_EQ(context_menu_for(kSeventh), ContextMenu::none);
}

TEST_F(SeventhEngine, SiteCheckProbesItsAddressesWithItsOwnMarkers) {
  const ScopedEngineTable seventh(kWithSeventh);
  ServiceAddresses addresses = default_service_addresses();
  EXPECT_EQ(addresses.engine_site(kSeventh), "http://engine7.invalid/");
  EXPECT_TRUE(
      parse_service_addresses(
          "[sites]\nengine7 = http://down.example/ http://parked.example/ http://live.example/\n",
          "services.ini", addresses)
          .empty());

  std::vector<SiteTarget> targets = engine_site_targets(addresses);
  std::erase_if(targets, [](const SiteTarget& t) { return t.engine != kSeventh; });
  ASSERT_EQ(targets.size(), 3u);
  EXPECT_EQ(targets[0].name, "engine7");
  const std::vector<SiteReport> reports = check_sites(targets, 2, 5);
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0].probe.state, SiteState::unreachable);
  EXPECT_EQ(reports[0].probe.detail, "706 could not connect");
  EXPECT_EQ(reports[1].probe.state, SiteState::changed);
  EXPECT_EQ(reports[2].probe.state, SiteState::ok);

  // Every engine of the table needs an ok address, the seventh too.
  std::vector<SiteReport> all;
  for (int engine = 1; engine <= kEngineCount; ++engine)
    all.push_back({"engine" + std::to_string(engine), engine, "", {SiteState::ok, "200 OK"}, {}});
  EXPECT_FALSE(every_engine_reachable(all));
  all.insert(all.end(), reports.begin(), reports.begin() + 2);
  EXPECT_FALSE(every_engine_reachable(all));
  all.push_back(reports[2]);
  EXPECT_TRUE(every_engine_reachable(all));
}

}  // namespace
}  // namespace trovix
