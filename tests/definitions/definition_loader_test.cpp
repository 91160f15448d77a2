#include "definitions/definition_loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace trovix {
namespace {

// A sound cloud-disk definition; the broken ones below change one line of it.
constexpr std::string_view kSound = R"toml(format = 1
name = "mirror5"
caption = "网盘引擎7"
kind = "cloud_disk"
sites = ["http://127.0.0.1:8080", "https://b.example/"]
keyword = "raw"

[search]
method = "post"
path = "/zh/{keyword}_1"

[paging]
path = "/zh/{keyword}_{page}"
rows_per_page = 10
until = "short_page"
page_limit = 10

[[rows]]
pattern = '<a href="(?<detail_page>.*?)" target="_blank" rel="nofollow" id=".*?">(?<title>.*?)</a>'

[[columns]]
role = "title"
header = "标题（右击下载）"
width = 300
clean = [{ remove = "<b>" }, { replace = ["</b>", ""] }]

[[columns]]
role = "share_address"
header = "访问链接"
width = 430

[[columns]]
role = "share_state"
header = "状态"
width = 60

[[follow_ups]]
address = "{site}{value}"
method = "post"
fills = "share_address"
between = ['href="', '" target="_blank">点击下载</a>']
)toml";

// kSound with line `line` (1-based) replaced by `text` (which may hold more lines).
std::string with_line(int line, std::string_view text) {
  std::string out;
  int at = 1;
  std::size_t start = 0;
  while (start < kSound.size()) {
    const std::size_t end = kSound.find('\n', start);
    const std::string_view current = kSound.substr(start, end - start);
    out += at == line ? text : current;
    out += '\n';
    start = end + 1;
    ++at;
  }
  return out;
}

std::vector<std::string> problem_lines(const LoadedDefinition& loaded) {
  std::vector<std::string> lines;
  for (const DefinitionProblem& problem : loaded.problems) lines.push_back(problem.text());
  return lines;
}

TEST(DefinitionLoader, ReadsEveryValueOfASoundDefinition) {
  const LoadedDefinition loaded = load_definition_text(kSound, "d.toml");
  ASSERT_TRUE(loaded.ok()) << ::testing::PrintToString(problem_lines(loaded));
  const EngineDefinition& d = loaded.definition;
  EXPECT_EQ(d.name, "mirror5");
  EXPECT_EQ(d.caption, "网盘引擎7");
  EXPECT_EQ(d.progress_label, "网盘引擎7");  // the caption when none is given
  EXPECT_EQ(d.kind, EngineKind::cloud_disk);
  EXPECT_EQ(d.sites, (std::vector<std::string>{"http://127.0.0.1:8080", "https://b.example/"}));
  EXPECT_EQ(d.keyword, KeywordEncoding::raw);
  EXPECT_EQ(d.charset, "");  // detected
  EXPECT_EQ(d.method, Method::post);
  EXPECT_EQ(d.search_path, "/zh/{keyword}_1");
  EXPECT_EQ(d.page_path, "/zh/{keyword}_{page}");
  EXPECT_EQ(d.paging_end, PagingEnd::short_page);
  EXPECT_EQ(d.rows_per_page, 10);
  EXPECT_EQ(d.page_limit, 10);
  ASSERT_EQ(d.rows.size(), 1u);
  EXPECT_EQ(d.rows[0].groups,
            (std::vector<ColumnRole>{ColumnRole::detail_page, ColumnRole::title}));
  EXPECT_EQ(d.rows[0].group_numbers, (std::vector<int>{1, 2}));
  EXPECT_EQ(d.rows[0].line, 19);
  ASSERT_EQ(d.columns.size(), 3u);
  EXPECT_EQ(d.columns[1].role, ColumnRole::share_address);
  EXPECT_EQ(d.columns[1].header, "访问链接");
  EXPECT_EQ(d.columns[1].width, 430);
  ASSERT_EQ(d.columns[0].clean.size(), 2u);
  EXPECT_EQ(d.columns[0].clean[1].kind, CleanupKind::replace);
  EXPECT_EQ(d.columns[0].clean[1].first, "</b>");
  EXPECT_EQ(d.columns[0].clean[1].second, "");
  ASSERT_EQ(d.follow_ups.size(), 1u);
  EXPECT_EQ(d.follow_ups[0].from, ColumnRole::detail_page);
  EXPECT_EQ(d.follow_ups[0].fills, ColumnRole::share_address);
  EXPECT_EQ(d.follow_ups[0].method, Method::post);
  EXPECT_EQ(d.follow_ups[0].right, "\" target=\"_blank\">点击下载</a>");
  EXPECT_EQ(d.line_of("search.path"), 10);
  EXPECT_EQ(d.line_of("columns[2].header"), 34);
  EXPECT_EQ(d.place_of("paging.until"), "d.toml:15: ");
}

// Each broken definition and every line it is reported with, in file order.
TEST(DefinitionLoader, ReportsEachProblemAtItsLine) {
  struct Case {
    int line;
    std::string_view text;
    std::vector<std::string> problems;
  };
  const Case cases[] = {
      {6, "keywrd = \"raw\"", {"d.toml:6: unknown key \"keywrd\""}},
      {14, "rows_per_page = 10\nlimit = 3", {"d.toml:15: unknown key \"paging.limit\""}},
      {2, "", {"d.toml:1: missing key \"name\""}},
      {10, "", {"d.toml:8: missing key \"search.path\""}},
      {14,
       "rows_per_page = \"ten\"",
       {"d.toml:14: \"paging.rows_per_page\" must be a whole number from 1 to 1000"}},
      {5, "sites = \"http://a/\"", {"d.toml:5: \"sites\" must be a list of texts in quotes"}},
      {4, "kind = \"magnet\"", {"d.toml:4: \"kind\" must be \"torrent\" or \"cloud_disk\""}},
      {19,
       "pattern = '<a href=\"(?<detail_page>.*?)\">(?<title>.*?</a>'",
       {"d.toml:19: \"rows[0].pattern\" does not compile: missing closing parenthesis (at the "
        "end of the pattern)"}},
      {19,
       "pattern = '''\n<li>\n(?<title>[z-a]+)</li>(?<detail_page>x)\n'''",
       {"d.toml:21: \"rows[0].pattern\" does not compile: range out of order in character class "
        "(at byte 18 of the pattern)"}},
      {19,
       "pattern = '<a href=\"(?<detail_page>.*?)\">(?<titel>.*?)</a>'",
       {"d.toml:19: group \"titel\" names no column role (a group is named title, date, size, "
        "popularity, magnet_link, detail_page, share_address)",
        "d.toml:21: column \"title\" is filled by no row pattern group (?<title>…) and no "
        "follow-up"}},
      {19,
       "pattern = '<a href=\"(?<detail_page>.*?)\">(?<share_state>.*?)</a>'",
       {"d.toml:19: group \"share_state\" names no column role (a group is named title, date, "
        "size, popularity, magnet_link, detail_page, share_address)",
        "d.toml:21: column \"title\" is filled by no row pattern group (?<title>…) and no "
        "follow-up"}},
      {10,
       "path = \"/zh/{kw}_{page}\"",
       {"d.toml:10: unknown template variable {kw} in \"search.path\" (it may use {keyword}, "
        "{page}, {offset})"}},
      {13,
       "path = \"/zh/{keyword}_{token}\"",
       {"d.toml:13: unknown template variable {token} in \"paging.path\" (it may use "
        "{keyword}, {page}, {offset})"}},
      {5,
       "sites = [\"ftp://a.example/\", \"http:///x\", \"http://a b/\"]",
       {"d.toml:5: site \"ftp://a.example/\" is not an http or https address",
        "d.toml:5: site \"http:///x\" names no host",
        "d.toml:5: site \"http://a b/\" has a blank or a control character in it"}},
      {5, "sites = []", {"d.toml:5: \"sites\" names no address"}},
      {38,
       "address = \"file:///etc/passwd\"",
       {"d.toml:38: \"follow_ups[0].address\" is not an http or https address (start it with "
        "{value}, {site} or \"/\", or write a whole address)"}},
      {6,
       "allowed_hosts = [\"http://cdn.example/\"]",
       {"d.toml:6: allowed host \"http://cdn.example/\" is an address, not a host name"}},
      {2, "name = \"7\"", {"d.toml:2: \"name\" \"7\" would read as an engine number or \"all\""}},
      {2, "name = \"My Site\"", {"d.toml:2: \"name\" must be 1 to 40 of a-z, 0-9, '_' and '-'"}},
      {25,
       "clean = [{ strip = \"<b>\" }]",
       {"d.toml:25: unknown clean-up step \"strip\" (replace, remove, between, url_decode, "
        "html_decode, prefix_site)"}},
      {25,
       "clean = [{ url_decode = \"latin1\" }]",
       {"d.toml:25: \"columns[0].clean[0].url_decode\" must be \"utf8\" or \"gbk\""}},
      {41,
       "",
       {"d.toml:37: missing key \"follow_ups[0].between\" (where the value lies on the page)"}},
      {40,
       "fills = \"title\"",
       {"d.toml:40: \"follow_ups[0].fills\" must be magnet_link, detail_page or share_address",
        "d.toml:27: column \"share_address\" is filled by no row pattern group "
        "(?<share_address>…) and no follow-up"}},
      {4,
       "kind = \"torrent\"",
       {"d.toml:21: kind = \"torrent\" needs a column of role \"magnet_link\" or \"detail_page\"",
        "d.toml:32: a share_state column is for kind = \"cloud_disk\""}},
      {15,
       "until = \"marker\"",
       {"d.toml:15: until = \"marker\" needs one of \"paging.next_marker\" and "
        "\"paging.last_marker\", not empty"}},
      {15,
       "until = \"count\"\nnext_marker = \"下一页\"",
       {"d.toml:16: \"paging.next_marker\" needs until = \"marker\""}},
      {11,
       "body = \"q={keyword}&p={page}\"",
       {"d.toml:11: unknown template variable {page} in \"search.body\" (it may use {keyword})"}},
      {3,
       "caption = \"引擎\U0001F600\"",
       {"d.toml:3: \"caption\" holds a character that GBK pages cannot hold (write it as \\x{…} "
        "in a pattern)"}},
      {6,
       "charset = \"klingon-8\"",
       {"d.toml:6: \"charset\" \"klingon-8\" is no charset this program knows"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    const LoadedDefinition loaded = load_definition_text(with_line(c.line, c.text), "d.toml");
    std::vector<std::string> expected = c.problems;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const std::string& a, const std::string& b) {
                       return std::stoi(a.substr(7)) < std::stoi(b.substr(7));
                     });
    EXPECT_EQ(problem_lines(loaded), expected);
    EXPECT_FALSE(loaded.ok());
  }
}

TEST(DefinitionLoader, RefusesWhatIsNotAUtf8TomlFile) {
  struct Case {
    std::string text;
    std::string problem;
  };
  const Case cases[] = {
      {"format = 1\nname = \"\xB9\xFA\"\n",
       "d.toml:2: not UTF-8 text (byte 0xB9): save the file as UTF-8"},
      {"format = 1\n\xEF\xBB", "d.toml:2: not UTF-8 text (byte 0xEF): save the file as UTF-8"},
      {"format = 1\nname = \"x\n",
       "d.toml:2: not TOML: Error while parsing string: unescaped control characters other than "
       "TAB (U+0009) are explicitly prohibited"},
      {"<html><body>saved page</body></html>\n",
       "d.toml:1: not TOML: Error while parsing root table: expected keys, tables, whitespace or "
       "comments, saw '<'"},
      {"", "d.toml:1: missing key \"format\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(problem_lines(load_definition_text(c.text, "d.toml")),
              std::vector<std::string>{c.problem});
  }
}

// A file for a newer format is refused with one line, whatever else it holds:
// its other keys may mean something this program does not know.
TEST(DefinitionLoader, RefusesANewerFormatWithOneLine) {
  const std::string newer =
      with_line(1, "format = 2\nshiny_new_key = true") + "[[rows]]\npattern = '(unclosed'\n";
  EXPECT_EQ(problem_lines(load_definition_text(newer, "d.toml")),
            std::vector<std::string>{"d.toml:1: written for format 2, but this program reads "
                                     "format 1 and older: a newer Trovix is needed"});
  EXPECT_EQ(
      problem_lines(load_definition_text(with_line(1, "format = 0"), "d.toml")),
      std::vector<std::string>{"d.toml:1: format 0 does not exist (this program reads format 1)"});
  EXPECT_EQ(problem_lines(load_definition_text(with_line(1, "format = \"1\""), "d.toml")),
            std::vector<std::string>{
                "d.toml:1: \"format\" must be a whole number (this program reads format 1)"});
}

// Ten thousand lines (most of them clean-up steps and comments) load whole,
// each line still reported where it stands.
TEST(DefinitionLoader, LoadsALongDefinition) {
  std::string steps = "clean = [\n";
  for (int i = 0; i < 5000; ++i)
    steps += "  # step " + std::to_string(i) + "\n  { remove = \"x\" },\n";
  steps += "  { remove = \"\" },\n]";
  const LoadedDefinition loaded = load_definition_text(with_line(25, steps), "d.toml");
  EXPECT_EQ(problem_lines(loaded),
            std::vector<std::string>{"d.toml:10026: \"columns[0].clean[5000].remove\" must be a "
                                     "text that is not empty"});
}

TEST(DefinitionLoader, ReportsAFileThatCannotBeRead) {
  const std::filesystem::path folder =
      std::filesystem::path(::testing::TempDir()) / "definition_loader_test";
  std::filesystem::create_directories(folder);
  const std::string missing = (folder / "missing.toml").string();
  EXPECT_EQ(problem_lines(load_definition_file(missing)),
            std::vector<std::string>{missing + ": cannot be read: no such file"});
  EXPECT_EQ(problem_lines(load_definition_file(folder.string())),
            std::vector<std::string>{folder.string() + ": cannot be read: not a regular file"});
  const std::string sound = (folder / "sound.toml").string();
  std::ofstream(sound) << kSound;
  EXPECT_TRUE(load_definition_file(sound).ok());
  // A link is followed; a pipe would never end, so it is not opened.
  const std::string link = (folder / "link.toml").string();
  std::filesystem::remove(link);
  std::filesystem::create_symlink(sound, link);
  EXPECT_TRUE(load_definition_file(link).ok());
  const std::string pipe = (folder / "pipe.toml").string();
  std::filesystem::remove(pipe);
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_EQ(problem_lines(load_definition_file(pipe)),
            std::vector<std::string>{pipe + ": cannot be read: not a regular file"});
  EXPECT_EQ(problem_lines(load_definition_file("/dev/zero")),
            std::vector<std::string>{"/dev/zero: cannot be read: not a regular file"});
}

}  // namespace
}  // namespace trovix
