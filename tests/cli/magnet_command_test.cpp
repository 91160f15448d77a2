// trovix magnet against the site simulator: the link, or the failure text.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/command_line.h"
#include "support/sitesim_process.h"
#include "web/request_scope.h"

namespace trovix {
namespace {

using namespace std::chrono_literals;
using testing::run_trovix;

class MagnetCommand : public testing::CommandLineTest {};

TEST_F(MagnetCommand, PrintsTheLinkOrTheFailureText) {
  testing::SiteSimulator sim;
  const std::string services = sim.services_file();
  struct Case {
    std::string url;
    int code;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {sim.http_base() + "/e3/wiki/abc.html", 0, "magnet:?xt=urn:btih:0123\n", ""},
      {sim.https_base() + "/e3/wiki/beef.html", 0, "magnet:?xt=urn:btih:beef\n", ""},
      {sim.http_base() + "/e3/wiki/nopanel-beef.html", 1, "", "链接提取失败请重试！\n"},
      {sim.http_base() + "/fault/big", 1, "", "链接提取失败请重试！\n"},
      {"http://127.0.0.1:9/unreachable", 1, "", "链接提取失败请重试！\n"},
  };
  for (const Case& c : cases) {
    const testing::CommandLineRun result = run_trovix({"magnet", "--services", services, c.url});
    EXPECT_EQ(result.code, c.code) << c.url;
    EXPECT_EQ(result.out, c.out) << c.url;
    EXPECT_EQ(result.err, c.err) << c.url;
  }
  // After "--" a URL may start with dashes; problems inside the file are warnings.
  const std::string odd = write("odd.ini", testing::read_whole_file(services) + "\nnonsense\n");
  const testing::CommandLineRun after_dashes =
      run_trovix({"magnet", "--services=" + odd, "--", "--services"});
  EXPECT_EQ(after_dashes.code, 1);
  EXPECT_TRUE(after_dashes.err.starts_with("trovix: " + odd + ":")) << after_dashes.err;
  EXPECT_TRUE(after_dashes.err.ends_with("\n链接提取失败请重试！\n")) << after_dashes.err;
}

// The services file's time-out bounds the fetch: a detail page that stalls
// (it would carry a link after 20 s) or drips gives the failure text within
// about one time-out, one that comes steadily for hours within its deadline
// of four.
TEST_F(MagnetCommand, FollowsTheServicesFilesTimeout) {
  testing::SiteSimulator sim;
  const std::string services = write("timeout.ini", testing::read_whole_file(sim.services_file()) +
                                                        "\n[network]\ntimeout_seconds = 1\n");
  struct Case {
    std::string url;
    std::chrono::milliseconds bound;
  };
  for (const Case& c : {Case{sim.http_base() + "/e3/wiki/stall-abc.html", 3500ms},
                        Case{sim.http_base() + "/fault/drip?ms=400", 3500ms},
                        Case{sim.http_base() + "/faulty/steady/wiki/abc.html", 6500ms}}) {
    const auto start = std::chrono::steady_clock::now();
    const testing::CommandLineRun result = run_trovix({"magnet", "--services", services, c.url});
    EXPECT_LT(std::chrono::steady_clock::now() - start, c.bound) << c.url;
    EXPECT_EQ(result.code, 1) << c.url;
    EXPECT_EQ(result.err, "链接提取失败请重试！\n") << c.url;
  }
  set_process_timeout_seconds(0);
}

}  // namespace
}  // namespace trovix
