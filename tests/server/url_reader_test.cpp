// The URL reader and the connectivity check against the site simulator.
#include "server/url_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stop_token>
#include <thread>

#include "server/info_page.h"
#include "support/simulator_suite.h"
#include "web/codec.h"
#include "web/request_scope.h"
#include "web/web_request.h"

namespace trovix {
namespace {

// Adds no members of its own, so every test here runs on the simulator suite as it stands, with
// http() turning a path into an address on the simulated site.
class UrlReaderTest : public testing::SimulatorSuite<> {
 protected:
};

TEST_F(UrlReaderTest, ReadsTheBodyAndAsksPastEveryCache) {
  // The echo path answers with the request it received, so the body shows what read_url sent: both
  // no-cache headers and the GET method must appear in it.
  const std::string echo = read_url(http("/echo"));
  EXPECT_NE(echo.find("HEADER Cache-Control: no-cache"), std::string::npos) << echo;
  EXPECT_NE(echo.find("HEADER Pragma: no-cache"), std::string::npos) << echo;
  EXPECT_NE(echo.find("METHOD GET"), std::string::npos);

  // The body is handed straight to read_info_page: read_url returns the page text itself, which
  // must parse into the simulator's version, program file and two history entries.
  const InfoPage info = read_info_page(read_url(http("/qnvt/qnvt.html")));
  EXPECT_EQ(info.newest_version, "1.1.5");
  EXPECT_EQ(info.values.new_program_file, "Trovix.exe");
  EXPECT_EQ(info.history.size(), 2u);
}

TEST_F(UrlReaderTest, FailuresGiveNothing) {
  struct Case {
    const char* path;
    std::string expected;
  };
  // Each failure gives the empty string, never part of a body: a server error, a 404, an empty
  // page and a connection cut mid-body alike. The zero-byte page yields only the bytes before the
  // NUL, and the invalid-GBK page comes back byte for byte.
  const Case cases[] = {
      {"/scenario/unreadable/qnvt/qnvt.html", ""},  // 500
      {"/status/404", ""},
      {"/scenario/empty/qnvt/qnvt.html", ""},
      {"/scenario/reset/qnvt/qnvt.html", ""},  // cut mid-body
      {"/page/zero", "before"},                // up to the zero byte
      // Bytes as they came, without any charset conversion.
      {"/fault/invalid-gbk",
       "<html><head><meta charset=gbk></head><body>\x81\x20\xff\xff"
       "abc\xd6"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_url(http(c.path)), c.expected) << c.path;
  // Nothing is expected to answer on port 9 here; a refused connection and an address that cannot
  // be parsed both end in "" like the failures above.
  EXPECT_EQ(read_url("http://127.0.0.1:9/nothing"), "");
  EXPECT_EQ(read_url("not a url"), "");
}

TEST_F(UrlReaderTest, ASilentServerEndsInNothingAfterTheTimeout) {
  const auto start = std::chrono::steady_clock::now();
  // The second argument is a time-out in seconds; with 1, the stalled page must give up well
  // inside the 5-second bound.
  EXPECT_EQ(read_url(http("/scenario/stall/qnvt/qnvt.html"), 1), "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// Without a time-out of their own (the update check, the visit counter) both
// follow the process's, the services file's, against a silent or a dripping
// server alike.
TEST_F(UrlReaderTest, WithoutATimeoutTheProcesssOneServes) {
  // The process-wide time-out is what read_url and connectivity_check fall back on when given
  // none; at one second, each of the three calls below must end inside 2.5 s.
  set_process_timeout_seconds(1);
  for (const std::string& path :
       {std::string("/scenario/stall/qnvt/qnvt.html"), std::string("/fault/drip?ms=400")}) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(read_url(http(path)), "") << path;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500)) << path;
  }
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(connectivity_check(http("/fault/stall?seconds=20")));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
  // Back to 0 so later tests in this process do not inherit the one-second limit; only EXPECTs
  // come before it, so a failure above still reaches this line.
  set_process_timeout_seconds(0);
}

TEST_F(UrlReaderTest, AStopAbandonsThePendingRead) {
  std::stop_source stop;
  std::string result = "unset";
  std::thread reader([&] {
    // Made inside the reader thread, so the stop token governs the read that thread makes while
    // the scope lives.
    ScopedRequestScope cancel({.cancel = stop.get_token()});
    result = read_url(http("/scenario/stall/qnvt/qnvt.html"));
  });
  // The pause lets the read reach the stalled server first, so the stop abandons a read in
  // progress rather than one not yet begun.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Timing starts at the stop, not at the thread's start: the bound measures how fast a cancelled
  // read returns.
  const auto start = std::chrono::steady_clock::now();
  stop.request_stop();
  reader.join();
  EXPECT_EQ(result, "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// A plain answer and a redirect both count as connected; the offline path, a refused port and an
// empty address do not.
TEST_F(UrlReaderTest, ConnectivityMeansA2xxOr3xxAnswer) {
  EXPECT_TRUE(connectivity_check(http("/connectivity")));
  EXPECT_TRUE(connectivity_check(http("/connectivity/redirect")));
  EXPECT_FALSE(connectivity_check(http("/connectivity/offline")));
  EXPECT_FALSE(connectivity_check("http://127.0.0.1:9/"));
  EXPECT_FALSE(connectivity_check(""));
  const auto start = std::chrono::steady_clock::now();
  // An explicit one-second time-out cuts short a stall meant to last ten.
  EXPECT_FALSE(connectivity_check(http("/fault/stall?seconds=10"), 1));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace trovix
