/*
 * Tests the engines command, which lists built-in and defined engines, and engines check, which
 * validates one definition file and can read a saved page with it. It also tests search and sites
 * using a defined engine by name. Definition files are written in the fixture's temp folder;
 * user_file places them in the folder the listing reports as the user engine folder, and --engines
 * adds another. The listing exits 1 when any definition is not offered or a folder cannot be read.
 * A check exits 1 when the file has problems.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "definitions/definition_fixture.h"
#include "support/command_line.h"
#include "support/sitesim_process.h"

namespace trovix {
namespace {

using testing::lines_of;
using testing::run_trovix;
using testing::torrent_definition;

class EnginesCommand : public testing::CommandLineTest {
 protected:
  // Writes under config/trovix/engines inside the temp folder, which the listing below shows as
  // the first engine folder.
  std::string user_file(const std::string& name, const std::string& text) {
    return write("config/trovix/engines/" + name, text);
  }
};

TEST_F(EnginesCommand, ListsBuiltInAndDefinedEnginesWithTheProblemsOfThoseNotOffered) {
  const std::string alpha = user_file("alpha.toml", torrent_definition("alpha", "甲站"));
  const std::string broken = user_file("broken.toml", "format = 1\nname = \"broken\"\nsize = 3\n");
  // gamma is found only through the --engines folder given below.
  const std::string gamma = write("extra/gamma.toml", torrent_definition("gamma", "丙站"));
  const testing::CommandLineRun r = run_trovix({"engines", "--engines", dir_ + "/extra"});
  // Exit 1 comes from broken, while standard error stays empty: every problem is printed in the
  // listing itself.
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
  // The whole listing is compared line by line: built-in engines, defined engines with each
  // problem indented beneath its file, then the folders searched.
  EXPECT_EQ(lines_of(r.out), expected);

  // Without the broken one every definition is offered.
  std::filesystem::remove(broken);
  // Once the broken file is gone, every definition is offered and the exit code is 0.
  EXPECT_EQ(run_trovix({"engines"}).code, 0);
  const testing::CommandLineRun missing = run_trovix({"engines", "--engines", dir_ + "/none"});
  EXPECT_EQ(missing.code, 1);
  // A folder that does not exist also makes the exit code 1, and its line says why.
  EXPECT_EQ(lines_of(missing.out).back(), "  " + dir_ + "/none  (cannot be read: no such folder)");
}

TEST_F(EnginesCommand, CheckReportsEveryProblemOfOneFile) {
  const std::string sound = write("sound.toml", torrent_definition("alpha", "甲站"));
  const testing::CommandLineRun ok = run_trovix({"engines", "check", sound});
  EXPECT_EQ(ok.code, 0);
  EXPECT_EQ(ok.out, sound + ": no problem found (alpha, 甲站)\n");

  std::string text = torrent_definition("engine3", "甲站");
  // Replaces the 8 characters "(?<size>" with "(?<bytes>". The group then names no role and the
  // size column has no filler, which gives the two problems expected. The name "engine3" draws no
  // clash line here, since only a sound file gets that check, as the next case shows.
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
  // A file that is missing is reported on standard output, like its other problems.
  EXPECT_EQ(run_trovix({"engines", "check", dir_ + "/none.toml"}).out,
            dir_ + "/none.toml: cannot be read: no such file\n");
}

// A saved page (GBK, as its head declares) read as the search would list it.
TEST_F(EnginesCommand, CheckWithASavedPagePrintsTheRowsTheDefinitionReads) {
  const std::string definition = write("alpha.toml", torrent_definition("alpha", "甲站"));
  const std::string page =
      write("page.html",
            "<html><head><meta charset=\"gbk\"></head><body>\xb9\xb2 123 \xcc\xf5\n"
            "<li><b>\xb5\xe7\xd3\xb0 A &amp; B</b><i>1.2 GB</i><a href=\"d/1.html\">\n"
            "<li><b>two\ttabs</b><i>3 MB</i><a href=\"d/2.html\">\n</body></html>\n");
  const testing::CommandLineRun r =
      run_trovix({"engines", "check", definition, "--page", page, "--keyword", "电影"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(lines_of(r.out), (std::vector<std::string>{
                                 "ID\t标题（右击下载）\t文件大小\t详情页",
                                 "1\t电影 A & B\t1.2 GB\thttp://127.0.0.1:1/d/1.html",
                                 "2\ttwo tabs\t3 MB\thttp://127.0.0.1:1/d/2.html",
                             }));
  // The summary goes to standard error with the keyword, the row count, and the count text the
  // definition found on the page.
  EXPECT_EQ(r.err, "trovix: " + page + " (saved for \"电影\"): 2 rows; count \"123\"\n");

  // A page the definition no longer reads says so instead of listing nothing silently.
  const std::string changed = write("changed.html", "<div class=\"new-layout\"></div>\n");
  const testing::CommandLineRun none =
      run_trovix({"engines", "check", definition, "--page", changed});
  // A page in a layout the definition cannot read still prints the header, then reports 0 rows and
  // no count.
  EXPECT_EQ(none.out, "ID\t标题（右击下载）\t文件大小\t详情页\n");
  EXPECT_EQ(none.err, "trovix: " + changed + ": 0 rows; count not found\n");
  // A missing page is an argument error, so the hint line follows.
  EXPECT_EQ(run_trovix({"engines", "check", definition, "--page", dir_ + "/none.html"}).err,
            "trovix: " + dir_ + "/none.html: no such file\nTry 'trovix --help'.\n");
}

TEST_F(EnginesCommand, SearchNamesADefinitionThatIsNotOffered) {
  // The extra "bogus" key is the file's one problem, which keeps it from being offered.
  const std::string broken =
      user_file("broken.toml", torrent_definition("broken", "甲站") + "bogus = 1\n");
  const testing::CommandLineRun r = run_trovix({"search", "--engine", "broken", "word"});
  EXPECT_EQ(r.code, 2);
  // Exit 2, with two lines: the loader's warning about the file, then the search's refusal and the
  // hint.
  EXPECT_EQ(r.err, "trovix: " + broken + ": not offered: 1 problem (trovix engines check " +
                       broken +
                       ")\n"
                       "trovix: engine \"broken\" is not offered: " +
                       broken + " has problems (trovix engines check " + broken +
                       ")\nTry 'trovix --help'.\n");
}

// A defined engine searched by name over the simulator's data-only site,
// its first address dead and its mirror alive, and both checked by sites.
TEST_F(EnginesCommand, SearchAndSitesKnowADefinedEngine) {
  testing::SiteSimulator sim;
  user_file("d1.toml", R"toml(format = 1
name = "d1"
caption = "数据站"
kind = "torrent"
sites = ["http://d1.invalid/d1/"]

[search]
path = "search?q={keyword}&page={page}"

[paging]
rows_per_page = 15
until = "short_page"

[[rows]]
pattern = '<li class="hit"><a class="name" href="(?<detail_page>[^"]*)">(?<title>.*?)</a> <span class="size">(?<size>[^<]*)</span>'

[[columns]]
role = "title"
header = "标题"
width = 300
clean = [{ remove = "<mark>" }, { remove = "</mark>" }]

[[columns]]
role = "size"
header = "大小"
width = 80

[[columns]]
role = "magnet_link"
header = "磁力链接"
width = 300

[[follow_ups]]
fills = "magnet_link"
between = ['<a class="magnet" href="', '"']
)toml");
  // The dead address is listed first, so the search must fail over to the simulator's live mirror.
  const std::string dead = "http://127.0.0.1:1/d1/";
  const std::string live = sim.http_base() + "/d1/";
  const std::string ini = write(
      "d1.ini", testing::read_whole_file(sim.services_file()) +
                    "\n[network]\ntimeout_seconds = 2\n[sites]\nd1 = " + dead + " " + live + "\n");

  const testing::CommandLineRun search =
      run_trovix({"search", "--engine", "d1", "--services", ini, "demo"});
  EXPECT_EQ(search.code, 0) << search.err;
  const auto rows = testing::tsv_rows(search.out);
  // 26 rows are the header plus the 25 hits the simulator holds for "demo"; the error text is
  // shown if the count differs.
  ASSERT_EQ(rows.size(), 26u) << search.err;  // the header and the 25 hits of "demo"
  EXPECT_EQ(rows[0], (std::vector<std::string>{"ID", "标题", "大小", "磁力链接"}));
  for (std::size_t i = 1; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i][0], std::to_string(i));
    // Each magnet link comes from the follow-up request, which reads between the two markers on
    // the detail page.
    EXPECT_TRUE(rows[i][3].starts_with("magnet:?xt=urn:btih:")) << rows[i][3];
    // The column's clean steps strip the <mark> tags from every title.
    EXPECT_EQ(rows[i][1].find("<mark>"), std::string::npos);
  }

  // 全部引擎 searches it with the built-in engines: its hits are merged,
  // its engine number (after the six) among the sources, its outcome line said.
  const testing::CommandLineRun all =
      run_trovix({"search", "--engine", "all", "--format", "json", "--services", ini, "demo"});
  EXPECT_EQ(all.code, 0) << all.err;
  EXPECT_NE(all.err.find("<<<数据站：25条结果"), std::string::npos) << all.err;
  // The JSON sources array of some row ends with engine number 7, the defined engine's place after
  // the six built-in ones.
  EXPECT_NE(all.out.find(", 7]}"), std::string::npos) << all.out.substr(0, 2000);

  const testing::CommandLineRun sites = run_trovix({"sites", "--services", ini});
  std::vector<std::string> d1_lines;
  for (const std::string& line : lines_of(sites.out))
    if (line.starts_with("d1 ")) d1_lines.push_back(line.substr(0, line.find(" ms")));
  ASSERT_EQ(d1_lines.size(), 2u) << sites.out;
  // Lines follow the order of the addresses: the dead one is reported unreachable, and the live
  // mirror ok.
  EXPECT_NE(d1_lines[0].find(dead), std::string::npos);
  EXPECT_NE(d1_lines[0].find("unreachable"), std::string::npos);
  EXPECT_NE(d1_lines[1].find(live), std::string::npos);
  EXPECT_NE(d1_lines[1].find(" ok "), std::string::npos);
}

}  // namespace
}  // namespace trovix
