// The site check: reports in the targets' order whatever order the probes end
// in, no more probes at once than asked, each report naming its target; and
// a page probe against the simulator, where only no answer, a 5xx and a
// redirect loop count as unreachable.
#include "sites/site_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/simulator_suite.h"

namespace trovix {
namespace {

using std::chrono::milliseconds;

TEST(CheckSites, ReportsComeInTheTargetsOrderWithAtMostParallelAtOnce) {
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  // Earlier targets take longer, so later ones end first.
  const auto pause_of = [](const std::string& address) {
    return milliseconds(30 - 3 * (address.back() - '0'));
  };
  const auto probe = [&](const std::string& address, int timeout_seconds) {
    const int now = ++running;
    int seen = most.load();
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
    std::this_thread::sleep_for(pause_of(address));
    --running;
    return SiteProbe{
        address.find("down") != std::string::npos ? SiteState::unreachable : SiteState::ok,
        std::to_string(timeout_seconds)};
  };
  std::vector<SiteTarget> targets;
  for (int i = 0; i < 8; ++i)
    targets.push_back({"site" + std::to_string(i / 3), SiteKind::engine,
                       (i == 4 ? "http://down/" : "http://up/") + std::to_string(i), probe});
  targets.push_back({"info_page", SiteKind::info_page, "http://info/9", probe});

  // Each report is also handed over as its probe ends, once, from the pool.
  std::mutex handed_lock;
  std::multiset<std::string> handed;
  const std::vector<SiteReport> reports = check_sites(targets, 3, 7, [&](const SiteReport& report) {
    const std::lock_guard lock(handed_lock);
    handed.insert(report.address + " " + site_state_name(report.probe.state));
  });
  ASSERT_EQ(reports.size(), targets.size());
  std::multiset<std::string> expected;
  for (const SiteReport& report : reports)
    expected.insert(report.address + " " + site_state_name(report.probe.state));
  EXPECT_EQ(handed, expected);
  for (std::size_t i = 0; i < targets.size(); ++i) {
    SCOPED_TRACE(targets[i].address);
    EXPECT_EQ(reports[i].name, targets[i].name);
    EXPECT_EQ(reports[i].kind, targets[i].kind);
    EXPECT_EQ(reports[i].address, targets[i].address);
    EXPECT_EQ(reports[i].probe.state, i == 4 ? SiteState::unreachable : SiteState::ok);
    EXPECT_EQ(reports[i].probe.detail, "7");
    EXPECT_GE(reports[i].elapsed, pause_of(targets[i].address) - milliseconds(1));
  }
  EXPECT_LE(most.load(), 3);
  EXPECT_TRUE(check_sites({}, 3, 7).empty());
}

class ProbePage : public testing::SimulatorSuite<> {};

TEST_F(ProbePage, OnlyNoAnswerA5xxOrARedirectLoopIsUnreachable) {
  const auto says_utf8 = [](std::string_view bytes) {
    return bytes.find("charset=utf-8") != std::string_view::npos;
  };
  const struct {
    std::string address;
    SiteState state;
    char status;  // the first digit of the detail
  } cases[] = {
      {http("/page/utf8"), SiteState::ok, '2'},
      {http("/page/gbk"), SiteState::changed, '2'},
      {http("/status/404"), SiteState::changed, '4'},
      {http("/status/500"), SiteState::unreachable, '5'},
      {http("/redirect/loop"), SiteState::unreachable, '7'},
      {"http://127.0.0.1:1/", SiteState::unreachable, '7'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const SiteProbe probe = probe_page(c.address, 5, says_utf8);
    EXPECT_EQ(probe.state, c.state) << site_state_name(probe.state);
    ASSERT_FALSE(probe.detail.empty());
    EXPECT_EQ(probe.detail.front(), c.status) << probe.detail;
  }
}

}  // namespace
}  // namespace trovix
