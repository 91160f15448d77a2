// Engines made from definitions, end to end against the site simulator: the
// example definitions of sites 2 and 5 list what the built-in engines list,
// cell for cell and request for request; the UTF-8 site that only a
// definition knows; and what a definition may not do.
#include "definitions/defined_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "definitions/definition_loader.h"
#include "search/engine_fixture.h"
#include "web/codec.h"
#include "web/text_ops.h"

namespace trovix {
namespace {

std::string example(std::string_view name) {
  return std::string(TROVIX_EXAMPLE_ENGINES) + "/" + std::string(name);
}

std::unique_ptr<DefinedEngine> engine_from_text(std::string_view text) {
  LoadedDefinition loaded = load_definition_text(text, "test.toml");
  for (const DefinitionProblem& problem : loaded.problems) ADD_FAILURE() << problem.text();
  return make_defined_engine(std::move(loaded.definition));
}

std::unique_ptr<DefinedEngine> engine_from_file(std::string_view name) {
  LoadedDefinition loaded = load_definition_file(example(name));
  for (const DefinitionProblem& problem : loaded.problems) ADD_FAILURE() << problem.text();
  return make_defined_engine(std::move(loaded.definition));
}

std::string file_text(std::string_view name) {
  std::ifstream in(example(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines of a log that start with "<<<" + `label` (the progress lines).
std::vector<std::string> progress_lines(const std::string& log, std::string_view label) {
  std::vector<std::string> lines;
  const std::string head = "<<<" + gbk(label) + gbk("正在加载");
  for (const std::string& line : split_text(log, "\r\n"))
    if (line.starts_with(head)) lines.push_back(line);
  return lines;
}

class DefinedEngineTest : public testing::EngineTest {
 protected:
  // Runs the built-in `engine` and the definition's engine on `keyword` over
  // the same site and expects the same list, requests and ending.
  static void expect_same_as(const EngineRow& built_in, const DefinedEngine& defined,
                             const std::string& keyword) {
    SCOPED_TRACE(keyword);
    use_sites(defined.row(), engine_sites(addresses_, built_in));
    const auto expected = run(built_in, keyword);
    const auto got = run(defined.row(), keyword);
    ASSERT_EQ(got->list.column_count(), expected->list.column_count());
    for (int column = 0; column < expected->list.column_count(); ++column)
      EXPECT_EQ(got->list.header_text(column), expected->list.header_text(column));
    ASSERT_EQ(got->rows(), expected->rows());
    for (int row = 0; row < expected->rows(); ++row)
      for (int column = 0; column < expected->list.column_count(); ++column)
        EXPECT_EQ(got->cell(row, column), expected->cell(row, column))
            << "row " << row << " column " << column;
    EXPECT_EQ(got->requests, expected->requests);
    EXPECT_EQ(got->outcome.ending, expected->outcome.ending);
    EXPECT_EQ(progress_lines(got->log, built_in.progress_label),
              progress_lines(expected->log, built_in.progress_label));
  }
};

TEST_F(DefinedEngineTest, TheSite1DefinitionReadsItsTokenFromTheFormsRedirect) {
  const auto defined = engine_from_file("engine1.toml");
  // Pages by the token, nothing found, no redirect at all, the page limit.
  for (const std::string keyword : {"t45", "k0", "noredirect", "fixture5", "x2100"})
    expect_same_as(kEngine1Row, *defined, keyword);
}

TEST_F(DefinedEngineTest, TheSite2DefinitionListsWhatEngine2Lists) {
  const auto defined = engine_from_file("engine2.toml");
  // Pages with a short last page, nothing found, a count in words, no
  // markers at all, HTML references in a title and a magnet link, a keyword
  // in Chinese with a space, and one page exactly.
  for (const std::string keyword :
       {"t45", "k0", "textcount", "nomarker", "references7", "fixture3", "t20"})
    expect_same_as(kEngine2Row, *defined, keyword);
  expect_same_as(kEngine2Row, *defined, gbk("电影 合集 41"));

  // Pause during page 2: that page is listed, then the search ends as the
  // built-in engine's does.
  const auto paused = run(defined->row(), "t100", pause_on(page_progress_line(defined->row(), 2)));
  EXPECT_EQ(paused->rows(), 40);
  EXPECT_EQ(paused->outcome.ending, SearchEnding::paused);
  EXPECT_EQ(paused->outcome.closing_line, pages_loaded_line(2));
}

TEST_F(DefinedEngineTest, TheSite5DefinitionListsWhatEngine5Lists) {
  const auto defined = engine_from_file("engine5.toml");
  // A short page, three pages, nothing, detail pages without the share, the
  // ten-page limit, and shares on a host that does not answer.
  for (const std::string keyword : {"k3", "k25", "k0", "nolink4", "k120", "deadhost2"})
    expect_same_as(kEngine5Row, *defined, keyword);
}

class DataOnlySite : public testing::EngineTest {
 protected:
  static void SetUpTestSuite() {
    testing::EngineTest::SetUpTestSuite();
    engine_ = engine_from_file("utf8bt.toml");
    use_sites(engine_->row(), {sim_->http_base() + "/d1/"});
  }
  static void TearDownTestSuite() {
    engine_.reset();
    testing::EngineTest::TearDownTestSuite();
  }

  static inline std::unique_ptr<DefinedEngine> engine_;
};

TEST_F(DataOnlySite, PagesUntilAShortPageAndReadsEachMagnetLinkFromItsDetailPage) {
  struct Case {
    std::string keyword;
    int rows;
    int pages;  // result pages requested
  };
  // 17 hits end at a short second page; 30 at an empty third one.
  for (const Case& c : {Case{gbk("电影17"), 17, 2}, Case{"k30", 30, 3}, Case{"k15", 15, 2}}) {
    SCOPED_TRACE(c.keyword);
    const auto result = run(engine_->row(), c.keyword);
    ASSERT_EQ(result->rows(), c.rows);
    EXPECT_EQ(result->outcome.ending, SearchEnding::all_loaded);
    int pages = 0;
    int details = 0;
    for (const std::string& request : result->requests) {
      pages += request.starts_with("GET /d1/search?q=");
      details += request.starts_with("GET /d1/torrent/");
    }
    EXPECT_EQ(pages, c.pages);
    EXPECT_EQ(details, c.rows);
    for (int row = 0; row < result->rows(); ++row) {
      SCOPED_TRACE(row);
      EXPECT_EQ(result->cell(row, 0), number_to_text(row + 1));
      const std::string title = result->cell(row, 1);
      EXPECT_EQ(title.find("<mark>"), std::string::npos);
      EXPECT_NE(find_text(title, c.keyword), -1);        // read as UTF-8, shown in GBK
      EXPECT_TRUE(result->cell(row, 2).ends_with("B"));  // "1.37 GB", "86.2 KB"
      // The detail page's "&amp;dn=" reaches the list as "&dn=".
      const std::string magnet = result->cell(row, 5);
      EXPECT_TRUE(magnet.starts_with("magnet:?xt=urn:btih:")) << magnet;
      EXPECT_NE(magnet.find("&dn="), std::string::npos) << magnet;
    }
    EXPECT_EQ(progress_lines(result->log, "UTF-8种子站").size(), static_cast<std::size_t>(c.pages));
  }
}

TEST_F(DataOnlySite, NothingFoundAndAChangedPageAreTheirOwnEndings) {
  const auto none = run(engine_->row(), "k0");
  EXPECT_EQ(none->outcome.ending, SearchEnding::nothing_found);
  EXPECT_EQ(none->rows(), 0);
  // A page without hits or phrase lists nothing and asks for no second page.
  const auto changed = run(engine_->row(), "nomarker");
  EXPECT_EQ(changed->rows(), 0);
  EXPECT_EQ(changed->requests.size(), 1u);
  EXPECT_FALSE(defined_first_page_known(engine_->row(),
                                        {.page = gbk("<p>站点维护中</p>"), .answered = true}));
}

TEST_F(DataOnlySite, AFollowUpToAnotherHostIsRefusedUnlessTheDefinitionListsIt) {
  // "offsite" pages link detail pages on the host "localhost".
  const auto refused = run(engine_->row(), "offsite3");
  ASSERT_EQ(refused->rows(), 3);
  for (int row = 0; row < 3; ++row) EXPECT_EQ(refused->cell(row, 5), "");
  EXPECT_EQ(refused->requests, std::vector<std::string>{"GET /d1/search?q=offsite3&page=1"});
  const std::string line = gbk("<<<定义文件没有列出这个主机，已拒绝访问：http://localhost:");
  EXPECT_NE(refused->log.find(line), std::string::npos) << gbk_to_utf8(refused->log);

  std::string text = file_text("utf8bt.toml");
  text.replace(text.find("progress_label"), 0, "allowed_hosts = [\"localhost\"]\n");
  const auto listed = engine_from_text(text);
  use_sites(listed->row(), {sim_->http_base() + "/d1/"});
  const auto allowed = run(listed->row(), "offsite3");
  ASSERT_EQ(allowed->rows(), 3);
  for (int row = 0; row < 3; ++row)
    EXPECT_TRUE(allowed->cell(row, 5).starts_with("magnet:?xt=urn:btih:"));
  EXPECT_EQ(allowed->log.find(line), std::string::npos);
}

TEST_F(DataOnlySite, APageAddressThatLeavesTheSiteIsRefused) {
  // The site without its last "/", and a page path that makes the site's
  // own host the user part of an address on another host.
  const std::string port = sim_->http_base().substr(sim_->http_base().rfind(':') + 1);
  std::string text = file_text("utf8bt.toml");
  text.replace(text.find("[paging]\n") + 9, 0,
               "path = \"@localhost:" + port + "/d1/search?q={keyword}&page={page}\"\n");
  text.replace(text.find("\"search?"), 1, "\"/d1/");
  const auto engine = engine_from_text(text);
  use_sites(engine->row(), {sim_->http_base()});
  const auto result = run(engine->row(), "k20");
  EXPECT_EQ(result->rows(), 15);  // page 1 only
  EXPECT_NE(result->log.find(gbk("<<<定义文件没有列出这个主机，已拒绝访问：") + sim_->http_base() +
                             "@localhost"),
            std::string::npos)
      << gbk_to_utf8(result->log);
  for (const std::string& request : result->requests)
    EXPECT_FALSE(request.starts_with("GET /d1/search?q=k20&page=2"));
}

TEST_F(DataOnlySite, APatternThatBacktracksWithoutEndEndsItsPageWithALine) {
  // Nested repeats over the page's 200 000-byte line of "a"s, which comes
  // before the list.
  std::string text = file_text("utf8bt.toml");
  text.replace(text.find("pattern = '") + 11, 0, "(?:(a+)+b)|");
  const auto hostile = engine_from_text(text);
  use_sites(hostile->row(), {sim_->http_base() + "/d1/"});
  const auto result = run(hostile->row(), "longline20");
  EXPECT_EQ(result->rows(), 0);
  EXPECT_NE(result->log.find(gbk("<<<第1页的内容超出了匹配的限度，只列出了此前找到的0条")),
            std::string::npos)
      << gbk_to_utf8(result->log);
  EXPECT_EQ(result->outcome.ending, SearchEnding::all_loaded);
}

TEST_F(DataOnlySite, RequestsToTheSiteKeepTheMinimumInterval) {
  std::string text = file_text("utf8bt.toml");
  text.replace(text.find("progress_label"), 0, "min_interval_ms = 150\n");
  const auto slow = engine_from_text(text);
  use_sites(slow->row(), {sim_->http_base() + "/d1/"});
  const auto start = std::chrono::steady_clock::now();
  // The result page, then three detail pages: three waits at least.
  const auto result = run(slow->row(), "k3");
  EXPECT_EQ(result->rows(), 3);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(450));
}

TEST(SavedPage, ListsTheRowsADefinitionReadsFromSavedBytes) {
  const auto engine = engine_from_file("utf8bt.toml");
  const std::string page =
      "<html><head><meta charset=\"utf-8\"></head><body><ul>\n"
      "<li class=\"hit\"><a class=\"name\" href=\"/d1/torrent/ab.html\">甲 <mark>乙</mark> "
      "&amp; 丙</a> <span class=\"size\">1.5 GB</span> <span class=\"date\">2024-01-02</span> "
      "<span class=\"seeds\">42</span></li>\n"
      "<li class=\"hit\"><a class=\"name\" href=\"/d1/torrent/cd.html\">丁</a> <span "
      "class=\"size\">2 MB</span> <span class=\"date\">2023-12-31</span> <span "
      "class=\"seeds\"></span></li>\n</ul></body></html>\n";
  const SavedPageRows rows =
      rows_of_saved_page(engine->definition(), page, "http://bt.example/d1/");
  // The magnet column shows the detail page its follow-up would read.
  const std::vector<std::vector<std::string>> expected = {
      {"甲 乙 & 丙", "1.5 GB", "2024-01-02", "42", "http://bt.example/d1/torrent/ab.html"},
      {"丁", "2 MB", "2023-12-31", "", "http://bt.example/d1/torrent/cd.html"},
  };
  EXPECT_EQ(rows.rows, expected);
  EXPECT_FALSE(rows.stopped_at_limit);
  EXPECT_FALSE(rows.nothing_found);

  const SavedPageRows none =
      rows_of_saved_page(engine->definition(), "<p class=\"none\">没有找到与“x”相关的种子</p>");
  EXPECT_TRUE(none.rows.empty());
  EXPECT_TRUE(none.nothing_found);
}

TEST(DefinedHosts, OnlyTheSitesHostAndTheListedOnes) {
  EngineDefinition definition;
  definition.allowed_hosts = {"Pan.Example"};
  const std::string site = "http://bt.example:8080/d1/";
  struct Case {
    std::string address;
    bool allowed;
  };
  for (const Case& c : std::vector<Case>{
           {"http://bt.example:8080/t/1.html", true},
           {"https://BT.example/t/1.html", true},  // another port or scheme, the same host
           {"http://pan.example/s/1", true},
           {"http://user@pan.example/s/1", true},
           {"http://bt.example.evil/x", false},
           {"http://bt.example:8080@evil.example/x", false},
           {"http://bt.example\\@evil.example/x", false},
           {"http://bt.example /x", false},
           {"ftp://bt.example/x", false},
           {"file:///etc/passwd", false},
           {"/relative/path", false},
           {"", false},
       }) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(host_allowed(definition, site, c.address), c.allowed);
  }
}

TEST(SavedPage, CleanUpStepsRunInOrder) {
  // Every kind of step, on the one cell of a one-group pattern.
  struct Case {
    std::string steps;
    std::string cell;  // UTF-8, as the page holds it
    std::string shown;
  };
  const std::vector<Case> cases = {
      {R"({ replace = ["a", "b"] }, { remove = "b" })", "xaay", "xy"},
      {R"({ between = ["[", "]"] })", "no [inner] here", "inner"},
      {R"({ between = ["[", "]"] })", "no markers", ""},
      {R"({ url_decode = "utf8" })", "%E4%B8%AD%20x", "中 x"},
      {R"({ url_decode = "gbk" })", "%D6%D0", "中"},
      {R"({ html_decode = true }, { replace = ["&", "and"] })", "a &amp; b", "a and b"},
      {R"({ prefix_site = true })", "/t/1.html", "http://s.example/t/1.html"},
      // Replacing respects letter case.
      {R"({ remove = "<b>" })", "<B>x</B><b>y", "<B>x</B>y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    const std::string definition = R"(format = 1
name = "steps"
caption = "步骤"
kind = "torrent"
sites = ["http://s.example/"]
[search]
path = "s?q={keyword}"
[paging]
rows_per_page = 5
until = "short_page"
[[rows]]
pattern = '<i>(?<title>.*?)</i><u>(?<magnet_link>.*?)</u>'
[[columns]]
role = "title"
header = "标题"
width = 100
clean = [)" + c.steps + R"(]
[[columns]]
role = "magnet_link"
header = "链接"
width = 100
)";
    const auto engine = engine_from_text(definition);
    const SavedPageRows rows =
        rows_of_saved_page(engine->definition(),
                           "<meta charset=utf-8><i>" + c.cell + "</i><u>m</u>", "http://s.example");
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.rows[0][0], c.shown);
  }
}

}  // namespace
}  // namespace trovix
