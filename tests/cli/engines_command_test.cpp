#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "definitions/definition_fixture.h"
#include "support/command_line.h"

namespace trovix {
namespace {

using testing::lines_of;
using testing::run_trovix;
using testing::torrent_definition;

class EnginesCommand : public testing::CommandLineTest {
 protected:
  std::string user_file(const std::string& name, const std::string& text) {
    return write("config/trovix/engines/" + name, text);
  }
};

TEST_F(EnginesCommand, ListsBuiltInAndDefinedEnginesWithTheProblemsOfThoseNotOffered) {
  const std::string alpha = user_file("alpha.toml", torrent_definition("alpha", "甲站"));
  const std::string broken = user_file("broken.toml", "format = 1\nname = \"broken\"\nsize = 3\n");
  const std::string gamma = write("extra/gamma.toml", torrent_definition("gamma", "丙站"));
  const testing::CommandLineRun r = run_trovix({"engines", "--engines", dir_ + "/extra"});
  EXPECT_EQ(r.code, 1);  // one definition is not offered
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> expected = {
      "Built-in engines (--engine N):",
      "  1  种子引擎1  torrent index",
      "  2  种子引擎2  torrent index",
      "  3  种子引擎3  torrent index",
      "  4  种子引擎4  torrent index",
      "  5  网盘引擎1  cloud-disk share index",
      "  6  网盘引擎2  cloud-disk share index",
      "Defined engines (--engine NAME):",
      "  alpha  甲站  torrent index  " + alpha,
      "  broken  (not offered)  " + broken,
      "      " + broken + ":1: missing key \"caption\"",
      "      " + broken + ":1: missing key \"kind\"",
      "      " + broken + ":1: missing key \"sites\"",
      "      " + broken + ":1: missing key \"search\"",
      "      " + broken + ":1: missing key \"paging\"",
      "      " + broken + ":1: missing key \"rows\"",
      "      " + broken + ":1: missing key \"columns\"",
      "      " + broken + ":3: unknown key \"size\"",
      "  gamma  丙站  torrent index  " + gamma,
      "Engine folders:",
      "  " + dir_ + "/config/trovix/engines",
      "  " + dir_ + "/extra",
  };
  EXPECT_EQ(lines_of(r.out), expected);

  // Without the broken one every definition is offered.
  std::filesystem::remove(broken);
  EXPECT_EQ(run_trovix({"engines"}).code, 0);
  const testing::CommandLineRun missing = run_trovix({"engines", "--engines", dir_ + "/none"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(lines_of(missing.out).back(), "  " + dir_ + "/none  (cannot be read: no such folder)");
}

TEST_F(EnginesCommand, CheckReportsEveryProblemOfOneFile) {
  const std::string sound = write("sound.toml", torrent_definition("alpha", "甲站"));
  const testing::CommandLineRun ok = run_trovix({"engines", "check", sound});
  EXPECT_EQ(ok.code, 0);
  EXPECT_EQ(ok.out, sound + ": no problem found (alpha, 甲站)\n");

  std::string text = torrent_definition("engine3", "甲站");
  text.replace(text.find("(?<size>"), 8, "(?<bytes>");
  const std::string broken = write("broken.toml", text);
  const testing::CommandLineRun bad = run_trovix({"engines", "check", broken});
  EXPECT_EQ(bad.code, 1);
  EXPECT_EQ(lines_of(bad.out),
            (std::vector<std::string>{
                broken + ":19: group \"bytes\" names no column role (a group is named title, "
                         "date, size, popularity, magnet_link, detail_page, share_address)",
                broken + ":26: column \"size\" is filled by no row pattern group (?<size>…) and "
                         "no follow-up"}));

  // A sound file named after a built-in engine is refused too.
  const std::string clash = write("clash.toml", torrent_definition("engine3", "甲站"));
  EXPECT_EQ(run_trovix({"engines", "check", clash}).out,
            clash + ":2: name \"engine3\" is a built-in engine's: choose another name\n");
  EXPECT_EQ(run_trovix({"engines", "check", dir_ + "/none.toml"}).out,
            dir_ + "/none.toml: cannot be read: no such file\n");
}

TEST_F(EnginesCommand, SearchNamesADefinitionThatIsNotOffered) {
  const std::string broken =
      user_file("broken.toml", torrent_definition("broken", "甲站") + "bogus = 1\n");
  const testing::CommandLineRun r = run_trovix({"search", "--engine", "broken", "word"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "trovix: " + broken + ": not offered: 1 problem (trovix engines check " +
                       broken +
                       ")\n"
                       "trovix: engine \"broken\" is not offered: " +
                       broken + " has problems (trovix engines check " + broken +
                       ")\nTry 'trovix --help'.\n");
}

}  // namespace
}  // namespace trovix
