// trovix sites over the site simulator: an ok, a changed and an unreachable
// address per engine, a hundred stalled addresses ending in time, and sites
// that send their pages steadily for hours ending at their deadline.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <sstream>
#include <string>

#include "support/command_line.h"
#include "support/sitesim_process.h"

namespace trovix {
namespace {

using testing::CommandLineRun;
using testing::run_trovix;

class SitesCommand : public testing::CommandLineTest {};

// The state column of each table line, keyed by its address column.
std::map<std::string, std::string> states_by_address(const std::string& table) {
  std::map<std::string, std::string> states;
  std::istringstream lines(table);
  std::string line;
  std::getline(lines, line);  // the heading
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string site, address, state;
    words >> site >> address >> state;
    states[address] = state;
  }
  return states;
}

TEST_F(SitesCommand, ReportsEveryAddressAndExitsByTheOkOnes) {
  testing::SiteSimulator sim;
  const std::string ini = testing::read_whole_file(sim.services_file());
  const std::string http = sim.http_base();
  // Each engine: a dead port first, a page without the engine's markers, then
  // its real site.
  const char* paths[] = {"/e1/", "/e2/", "/e3", "/e4/", "/e5", "/e6"};
  std::string sites = "[sites]\n";
  for (int engine = 1; engine <= 6; ++engine) {
    const std::string real = (engine == 6 ? sim.https_base() : http) + paths[engine - 1];
    const std::string slash = (engine == 1 || engine == 2 || engine == 4) ? "/" : "";
    sites += "engine" + std::to_string(engine) + " = http://127.0.0.1:1/e" +
             std::to_string(engine) + slash + " " + http + "/echo" + slash + " " + real + "\n";
  }
  const std::string all = write("all.ini", ini + "\n[network]\ntimeout_seconds = 2\n" + sites);
  const CommandLineRun outcome = run_trovix({"sites", "--services", all});
  EXPECT_EQ(outcome.code, 0) << outcome.out << outcome.err;
  const std::string& text = outcome.out;
  const auto states = states_by_address(text);
  // Three per engine and the information page; the two /echo pages are shared.
  EXPECT_EQ(states.size(), 15u) << text;
  for (int engine = 1; engine <= 6; ++engine) {
    const std::string slash = (engine == 1 || engine == 2 || engine == 4) ? "/" : "";
    const std::string real = (engine == 6 ? sim.https_base() : http) + paths[engine - 1];
    EXPECT_EQ(states.at(real), "ok") << text;
    EXPECT_EQ(states.at(http + "/echo" + slash), "changed") << text;
    EXPECT_EQ(states.at("http://127.0.0.1:1/e" + std::to_string(engine) + slash), "unreachable")
        << text;
  }
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 20) << text;
  EXPECT_NE(text.find(" ms  "), std::string::npos);

  const CommandLineRun json = run_trovix({"sites", "--format", "json", "--services", all});
  EXPECT_EQ(json.code, 0);
  EXPECT_NE(
      json.out.find("{\"site\": \"engine5\", \"address\": \"" + http + "/e5\", \"state\": \"ok\""),
      std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"every_engine_ok\": true"), std::string::npos);

  // Without an ok address for engine 4 the check fails.
  const std::string broken =
      write("broken.ini", ini + "\n[sites]\nengine4 = http://127.0.0.1:1/ " + http + "/echo/\n");
  const CommandLineRun failed = run_trovix({"sites", "--services=" + broken});
  EXPECT_EQ(failed.code, 1) << failed.out;
}

TEST_F(SitesCommand, AHundredStalledAddressesEndWithinAFewTimeOuts) {
  testing::SiteSimulator sim;
  const std::string ini = testing::read_whole_file(sim.services_file());
  std::string list;
  for (int i = 0; i < 100; ++i)
    list += " " + sim.http_base() + "/faulty/stall/m" + std::to_string(i) + "/";
  const std::string file =
      write("hundred.ini", ini + "\n[network]\ntimeout_seconds = 1\n[sites]\nengine2 =" + list +
                               "\nengine3 = " + sim.http_base() + "/faulty/loop/e3\n");
  const auto start = std::chrono::steady_clock::now();
  const CommandLineRun outcome = run_trovix({"sites", "--services", file});
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
          .count();
  EXPECT_EQ(outcome.code, 1);
  EXPECT_LE(seconds, 8);
  // The redirect loop is no answer.
  const auto states = states_by_address(outcome.out);
  EXPECT_EQ(states.at(sim.http_base() + "/faulty/loop/e3"), "unreachable") << outcome.out;
  EXPECT_EQ(states.at(sim.http_base() + "/faulty/stall/m99/"), "unreachable");
}

// Every engine and the information page on a site that keeps sending above
// the minimum rate: the check ends at the requests' deadline (four time-outs)
// with a line for each, none of them ok.
TEST_F(SitesCommand, SteadySitesEndAtTheDeadline) {
  testing::SiteSimulator sim;
  const std::string steady = sim.http_base() + "/faulty/steady";
  std::string sites = "[sites]\n";
  for (int engine = 1; engine <= 6; ++engine) {
    const std::string slash = (engine == 1 || engine == 2 || engine == 4) ? "/" : "";
    sites += "engine" + std::to_string(engine) + " = " + steady + "/e" + std::to_string(engine) +
             slash + "\n";
  }
  const std::string file =
      write("steady.ini", testing::read_whole_file(sim.services_file()) +
                              "\n[network]\ntimeout_seconds = 1\n" + sites +
                              "[server]\ninfo_page = " + steady + "/qnvt/qnvt.html\n");
  const auto start = std::chrono::steady_clock::now();
  const CommandLineRun outcome = run_trovix({"sites", "--services", file});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(6500));
  EXPECT_EQ(outcome.code, 1);
  const auto states = states_by_address(outcome.out);
  EXPECT_EQ(states.size(), 7u) << outcome.out;
  for (const auto& [address, state] : states) EXPECT_NE(state, "ok") << address;
}

}  // namespace
}  // namespace trovix
