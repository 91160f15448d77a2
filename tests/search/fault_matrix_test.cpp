// Every engine against every way a site can fail: the whole site stalls,
// cuts its answers, sends 10 MiB, invalid GBK, a redirect loop, 404, 500, an
// empty body, garbage headers or a page that comes steadily but takes hours.
// With a one-second time-out from the services file, each search ends with one
// of its own endings, every request ends within about one time-out (the steady
// page at its deadline of four), and the Search button comes back once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "search/engine_common.h"
#include "search/engine_list.h"
#include "search/engine_sites.h"
#include "search/outcome_printing.h"
#include "search/results_list.h"
#include "search/search_controller.h"
#include "search/search_log.h"
#include "sites/service_addresses.h"
#include "support/sitesim_process.h"
#include "web/codec.h"
#include "web/transfer_watch.h"
#include "web/web_request.h"

namespace trovix {
namespace {

namespace fs = std::filesystem;

constexpr int kTimeoutSeconds = 1;
// A search is paused once it has made this many requests: an engine that
// reads 100 empty pages would otherwise take 100 time-outs.
constexpr int kRequestsBeforePause = 3;

const char* const kModes[] = {"stall", "reset", "big",   "badgbk",  "loop",
                              "404",   "500",   "empty", "garbage", "steady"};

// How long one request of `mode` may take: about one time-out, or the
// deadline for a site that never falls below the minimum rate.
std::chrono::milliseconds request_bound(const std::string& mode) {
  const int timeouts = mode == "steady" ? kDeadlineTimeouts : 1;
  return std::chrono::milliseconds(kTimeoutSeconds * timeouts * 1000 + 1500);
}

// The site of engine `number` inside the broken site of `mode`, written as
// the engine joins paths to its site (with a trailing "/" when its built-in
// one has it).
std::string broken_site(const testing::SiteSimulator& sim, int number, const std::string& mode) {
  const std::string base =
      mode == "garbage" ? "http://127.0.0.1:" + std::to_string(sim.raw_port()) : sim.http_base();
  const bool slash = program_engines().by_number(number)->default_site.ends_with('/');
  return base + "/faulty/" + mode + "/e" + std::to_string(number) + (slash ? "/" : "");
}

// The texts engine `number` may end a search with (its last log line).
std::vector<std::string> endings(int number) {
  const EngineRow& engine = *program_engines().by_number(number);
  std::vector<std::string> lines = {pages_loaded_line(0), pages_loaded_line(1),
                                    pages_loaded_line(2), pages_loaded_line(3)};
  switch (number) {
    case 1:
      lines.push_back(gbk("<<<软件和服务器失联啦，请重试！\r\n"));
      lines.push_back(gbk("<<<好像什么都没有找到，换一个搜索引擎试试吧~\r\n"));
      break;
    case 2:
      lines.push_back(gbk("好像什么都没有找到，换一个搜索引擎试试吧~\r\n"));
      lines.push_back(gbk("<<<软件和服务器失联啦，请更换搜索引擎！\r\n"));
      break;
    case 3:
      lines.push_back(gbk("<<<本次加载完毕！\r\n"));
      lines.push_back(gbk("<<<加载完成！\r\n"));
      break;
    case 5:
      lines.push_back(gbk("<<<1号网盘加载完成！\r\n"));
      break;
    default:
      break;
  }
  for (int pages = 0; pages <= 3; ++pages) lines.push_back(all_pages_loaded_line(pages));
  for (int pass = 1; pass <= 3; ++pass) lines.push_back(page_progress_line(engine, pass));
  return lines;
}

std::string last_line(const std::string& log) {
  const std::size_t end = log.size() >= 2 ? log.rfind("\r\n", log.size() - 3) : std::string::npos;
  return end == std::string::npos ? log : log.substr(end + 2);
}

int offered_engines() { return static_cast<int>(program_engines().offered().size()); }

class FaultMatrix : public ::testing::TestWithParam<std::tuple<int, const char*>> {
 protected:
  static void SetUpTestSuite() { sim_ = std::make_unique<testing::SiteSimulator>(); }
  static void TearDownTestSuite() { sim_.reset(); }
  static std::unique_ptr<testing::SiteSimulator> sim_;
};
std::unique_ptr<testing::SiteSimulator> FaultMatrix::sim_;

TEST_P(FaultMatrix, EndsWithinATimeOutPerRequestAndGivesTheButtonBack) {
  const auto [number, mode] = GetParam();
  const EngineRow& engine = *program_engines().by_number(number);
  // The services file: the simulator's, one engine broken, a short time-out.
  std::ifstream in(sim_->services_file(), std::ios::binary);
  const std::string services((std::istreambuf_iterator<char>(in)), {});
  const fs::path file =
      fs::temp_directory_path() / ("trovix-faults-" + std::to_string(number) + "-" + mode + ".ini");
  std::ofstream(file, std::ios::binary)
      << services << "\n[sites]\n"
      << engine.services_key << " = " << broken_site(*sim_, number, mode)
      << "\n[network]\ntimeout_seconds = " << kTimeoutSeconds << "\n";
  ServiceAddresses addresses = default_service_addresses();
  ASSERT_TRUE(load_service_addresses(file.string(), addresses).empty());
  fs::remove(file);
  set_web_ca_file(addresses.ca_file);

  MemoryResultsList list;
  SearchLog log;
  SearchController controller(list, log, addresses);
  std::mutex seen_mutex;
  std::vector<SearchOutcome> outcomes;
  std::vector<RequestRecord> requests;
  std::vector<std::string> slow;
  SearchCommandUi ui;
  ui.keyword_box_text = "t3";
  ui.engine = &engine;
  ui.hooks.keyword = [] { return std::string("t3"); };
  ui.hooks.ended = [&](const SearchOutcome& outcome) {
    std::lock_guard lock(seen_mutex);
    outcomes.push_back(outcome);
  };
  ui.hooks.request_observer = [&](const RequestRecord& record) {
    std::lock_guard lock(seen_mutex);
    requests.push_back(record);
    if (record.elapsed > request_bound(mode))
      slow.push_back(gbk_to_utf8(record.url) + " took " + std::to_string(record.elapsed.count()));
    if (requests.size() == kRequestsBeforePause) controller.pause();
  };
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(search_command(controller, list, log, ui), SearchCommandResult::started);
  controller.wait();
  const auto elapsed = std::chrono::steady_clock::now() - started;

  EXPECT_TRUE(slow.empty()) << slow.front();
  EXPECT_FALSE(controller.running());
  // The button comes back once, after the engine's own closing line.
  ASSERT_EQ(outcomes.size(), 1u);
  const SearchOutcome& outcome = outcomes.front();
  EXPECT_NE(outcome.ending, SearchEnding::failed) << outcome.reason;
  EXPECT_NE(outcome.ending, SearchEnding::site_not_set);
  EXPECT_TRUE(log.text().ends_with(outcome.closing_line));
  const std::vector<std::string> allowed = endings(number);
  const std::string ending = last_line(log.text());
  EXPECT_NE(std::find(allowed.begin(), allowed.end(), ending), allowed.end())
      << "last line: " << gbk_to_utf8(ending);
  // Whatever the pages held, the rows an engine added are numbered in order.
  for (int row = 0; row < list.row_count(); ++row)
    ASSERT_EQ(list.cell_text(row, 0), std::to_string(row + 1));
  const auto bound =
      (request_bound(mode) + std::chrono::milliseconds(500)) * (kRequestsBeforePause + 7);
  EXPECT_LT(elapsed, bound) << requests.size() << " requests";
}

INSTANTIATE_TEST_SUITE_P(EveryEngineAndFault, FaultMatrix,
                         ::testing::Combine(::testing::Range(1, offered_engines() + 1),
                                            ::testing::ValuesIn(kModes)),
                         [](const ::testing::TestParamInfo<std::tuple<int, const char*>>& info) {
                           return "engine" + std::to_string(std::get<0>(info.param)) + "_" +
                                  std::get<1>(info.param);
                         });

}  // namespace
}  // namespace trovix
