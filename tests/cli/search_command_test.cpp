// trovix search: a whole run of the built-in test engine, services-file
// warnings, --verbose against the site simulator, --sort, and the line that
// says where to configure an engine that has only its placeholder, and the
// filter options.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/command_line.h"
#include "support/sitesim_process.h"

namespace trovix {
namespace {

using testing::CommandLineRun;
using testing::lines_of;
using testing::run_trovix;
using testing::tsv_rows;

class SearchCommand : public testing::CommandLineTest {};

// --parallel 16 still produces the exact log below, so page lines come in page order. 100 rows
// plus the header make 101 lines.
TEST_F(SearchCommand, TestEngineRunPrintsRowsAndStreamsTheLog) {
  const CommandLineRun r = run_trovix({"search", "--engine", "0", "--parallel", "16", "word"});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 101u);
  EXPECT_EQ(lines[0], "ID\t标题（右击下载）");
  EXPECT_EQ(lines[1], "1\t测试结果 1");
  EXPECT_EQ(lines[100], "100\t测试结果 100");
  EXPECT_EQ(r.err,
            "<<<连接服务器中，请稍后...\n"
            "<<<测试引擎正在加载1页内容\n<<<测试引擎正在加载2页内容\n<<<测试引擎正在加载3页内容\n"
            "<<<测试引擎正在加载4页内容\n<<<测试引擎正在加载5页内容\n"
            "<<<本次搜索内容全部加载完毕，共加载5页内容\n");
  // The window's search history and settings are the window's: nothing is written.
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/data"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/config"));
}

TEST_F(SearchCommand, ServicesFileProblemsAreWarningsAndLongKeywordsRun) {
  const std::string file =
      write("services.ini", "[sites]\nengine1=http://127.0.0.1:9/e1/\nnonsense\n");
  const CommandLineRun r = run_trovix(
      {"search", "--services", file, "--format=csv", "--engine=0", "--", std::string(10'000, 'k')});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(r.err.starts_with("trovix: " + file + ":3: ")) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 101u);
  // CSV rows end in CR LF, and lines_of leaves the CR on each line.
  EXPECT_EQ(lines[0], "ID,标题（右击下载）\r");
}

// --verbose adds one line per request to standard error and changes nothing
// else: a live site shows its status, a dead one its failure text.
TEST_F(SearchCommand, VerboseTellsADeadSiteFromAnEmptyResult) {
  testing::SiteSimulator sim;
  const std::string services = testing::read_whole_file(sim.services_file());
  const std::string live = write("live.ini", services);
  // A second [sites] section points engine 2 at port 9 on loopback; the request lines below show
  // that this later value is the one used.
  const std::string dead =
      write("dead.ini", services + "\n[sites]\nengine2=http://127.0.0.1:9/e2/\n");

  const CommandLineRun quiet = run_trovix({"search", "--engine", "2", "--services", live, "t3"});
  const CommandLineRun verbose =
      run_trovix({"search", "--verbose", "--engine", "2", "--services", live, "t3"});
  ASSERT_EQ(verbose.code, 0) << verbose.err;
  EXPECT_EQ(verbose.out, quiet.out);
  std::string log_lines;
  std::vector<std::string> request_lines;
  // Lines starting "trovix: " are request lines. All the rest, rejoined with newlines, must equal
  // the quiet run's standard error byte for byte, which shows that --verbose only adds lines.
  for (const std::string& line : lines_of(verbose.err)) {
    if (line.starts_with("trovix: "))
      request_lines.push_back(line);
    else
      log_lines += line + "\n";
  }
  EXPECT_EQ(log_lines, quiet.err);
  ASSERT_FALSE(request_lines.empty());
  const std::string first = "trovix: GET " + sim.http_base() + "/e2/";
  EXPECT_TRUE(request_lines[0].starts_with(first)) << request_lines[0];
  for (const std::string& line : request_lines) {
    // Each request line reads "... -> 200 OK (N ms)".
    EXPECT_NE(line.find(" -> 200 OK ("), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with(" ms)")) << line;
  }

  const CommandLineRun gone =
      run_trovix({"search", "--verbose", "--engine", "2", "--services", dead, "t3"});
  // A dead site still exits 0; its request line shows 711 and the failure text where a live site
  // shows its status.
  ASSERT_EQ(gone.code, 0) << gone.err;
  EXPECT_NE(gone.err.find("trovix: GET http://127.0.0.1:9/e2/"), std::string::npos) << gone.err;
  EXPECT_NE(gone.err.find(" -> 711 发送请求失败! ("), std::string::npos) << gone.err;
}

TEST_F(SearchCommand, SortOrdersByTitleDescendingAndLogsBothLines) {
  const CommandLineRun plain = run_trovix({"search", "--engine", "0", "demo"});
  const CommandLineRun sorted = run_trovix({"search", "--engine", "0", "--sort", "demo"});
  ASSERT_EQ(sorted.code, 0) << sorted.err;
  auto rows = tsv_rows(sorted.out);
  ASSERT_GT(rows.size(), 2u);
  for (std::size_t r = 2; r < rows.size(); ++r) EXPECT_GE(rows[r - 1][1], rows[r][1]) << r;
  auto unsorted = tsv_rows(plain.out);
  EXPECT_NE(rows, unsorted);
  std::sort(rows.begin() + 1, rows.end());
  std::sort(unsorted.begin() + 1, unsorted.end());
  EXPECT_EQ(rows, unsorted) << "the same whole rows, re-ordered";
  EXPECT_TRUE(
      sorted.err.ends_with("<<<正在进行时间排序，请稍后...\n<<<按时间排序成功！\n<<<"
                           "温馨提示：点击发布时间表头即可快速排序\n"))
      << sorted.err;
  EXPECT_EQ(plain.err.find("排序"), std::string::npos);
}

// Bytes of a size as the simulator writes it ("3.87 GB", "700.4 MB", "86.2 KB").
double simulator_bytes(const std::string& size) {
  // stod reads only the leading number. GB multiplies by 1024³, MB by 1024², and anything else
  // counts as KB: "700.4 MB" gives 700.4 × 1,048,576 ≈ 734,422,630 bytes.
  const double number = std::stod(size);
  if (size.ends_with(" GB")) return number * 1024 * 1024 * 1024;
  if (size.ends_with(" MB")) return number * 1024 * 1024;
  return number * 1024;
}

TEST_F(SearchCommand, SortByAColumnReadsItsValuesAndSortAloneIsUnchanged) {
  testing::SiteSimulator sim;
  const std::string services = sim.services_file();
  // Each run searches engine 2 for "t60", with the given sort arguments placed before the keyword.
  auto search = [&](std::vector<std::string> sort) {
    std::vector<std::string> arguments{"search", "--engine", "2", "--services", services};
    arguments.insert(arguments.end(), sort.begin(), sort.end());
    arguments.push_back("t60");
    return run_trovix(arguments);
  };
  // The header-click sort of engine 2's 60 hits for "t60", ties included, as
  // --sort wrote it before it took a column.
  const std::string before =
      "8 3 25 12 50 22 54 52 44 38 32 30 18 14 59 56 41 35 33 31 27 21 2 19 9 58 55 51 28 60 16 "
      "46 7 47 45 26 20 17 10 49 39 11 57 53 43 40 37 34 23 1 15 13 36 4 6 5 48 29 24 42";
  // The exact ID order pins the order of tied titles as well, not just that titles descend.
  const CommandLineRun alone = search({"--sort"});
  ASSERT_EQ(alone.code, 0) << alone.err;
  std::string ids;
  for (const auto& row : tsv_rows(alone.out))
    if (row[0] != "ID") ids += (ids.empty() ? "" : " ") + row[0];
  EXPECT_EQ(ids, before);
  // The column can be named by alias or by its header text. Name and direction are matched without
  // regard to case, and title defaults to descending, so each of these must equal bare --sort in
  // both output and log.
  for (const std::vector<std::string>& same : {std::vector<std::string>{"--sort", "title"},
                                               {"--sort=标题（右击下载）:desc"},
                                               {"--sort", "TITLE:DESC"}}) {
    const CommandLineRun run = search(same);
    EXPECT_EQ(run.out, alone.out) << same[0];
    EXPECT_EQ(run.err, alone.err) << same[0];
  }

  const CommandLineRun plain = search({});
  // Sorting a copy, header included, compares the two runs as sets of whole rows, ignoring order.
  auto whole_rows = [](std::vector<std::vector<std::string>> rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
  };
  struct Case {
    std::vector<std::string> sort;
    int column;
    // Holds for every adjacent pair; >= and <= let ties pass.
    std::function<bool(const std::string&, const std::string&)> in_order;  // row before next
    std::string named;
  };
  // Size (column 3) is compared by simulator_bytes, because its text mixes units. The date (column
  // 2) is compared as text. Both are reached by alias and by header name, and both default to
  // descending.
  const Case cases[] = {
      {{"--sort", "size"},
       3,
       [](const std::string& a, const std::string& b) {
         return simulator_bytes(a) >= simulator_bytes(b);
       },
       "文件大小"},
      {{"--sort=size:asc"},
       3,
       [](const std::string& a, const std::string& b) {
         return simulator_bytes(a) <= simulator_bytes(b);
       },
       "文件大小"},
      // ISO dates order as their text does.
      {{"--sort", "收录时间"}, 2, std::greater_equal<std::string>(), "收录时间"},
      {{"--sort", "date:asc"}, 2, std::less_equal<std::string>(), "收录时间"},
  };
  for (const Case& c : cases) {
    const CommandLineRun run = search(c.sort);
    ASSERT_EQ(run.code, 0) << run.err;
    const auto rows = tsv_rows(run.out);
    // 60 hits plus the header.
    ASSERT_EQ(rows.size(), 61u);
    for (std::size_t r = 2; r < rows.size(); ++r)
      EXPECT_TRUE(c.in_order(rows[r - 1][c.column], rows[r][c.column]))
          << c.sort[0] << " row " << r << ": " << rows[r - 1][c.column] << " then "
          << rows[r][c.column];
    EXPECT_EQ(whole_rows(rows), whole_rows(tsv_rows(plain.out))) << "the same rows";
    // The log ends with the two sorting lines naming the column's header. Unlike the title sort,
    // no hint line follows them.
    EXPECT_TRUE(run.err.ends_with("<<<正在进行" + c.named + "排序，请稍后...\n<<<按" + c.named +
                                  "排序成功！\n"))
        << run.err;
  }
}

// Engine 3 is searched with a services file that has no [sites] entry. The run exits 0 and ends
// its log with a line naming the user's services file.
TEST_F(SearchCommand, SearchOnAPlaceholderSaysWhereToSetTheAddress) {
  // Only the time-out is set: the engine keeps its built-in placeholder.
  const std::string services = write("network.ini", "[network]\ntimeout_seconds = 1\n");
  const CommandLineRun outcome =
      run_trovix({"search", "--engine", "3", "--services", services, "linux"});
  EXPECT_EQ(outcome.code, 0);
  const std::string line =
      "trovix: engine 3 has no site address configured (only its built-in "
      "placeholder); set engine3 in [sites] of " +
      user_services_file() +
      ", or on the window's \"站点设置\" page (see man trovix, SERVICES FILE)\n";
  EXPECT_TRUE(outcome.err.ends_with(line)) << outcome.err;
  // find returns the first match, so equality with the last position shows the line is printed
  // once.
  EXPECT_EQ(outcome.err.find(line), outcome.err.size() - line.size());  // once

  testing::SiteSimulator sim;
  const CommandLineRun configured =
      run_trovix({"search", "--engine", "3", "--services", sim.services_file(), "k3"});
  EXPECT_EQ(configured.code, 0);
  // Once the simulator's file configures engine 3, the line disappears.
  EXPECT_EQ(configured.err.find("no site address configured"), std::string::npos) << configured.err;
}

// The filter picks the rows written, after the sort, in every format.
TEST_F(SearchCommand, FilterWritesOnlyTheRowsItShows) {
  // Test-engine titles are "测试结果 N", N = 1 … 100.
  std::vector<std::string> expected;
  // The filter keeps titles containing "1" but not "10": 1, 11 … 19 and 21, 31 … 91, which is 18
  // IDs. 100 is dropped because it contains "10".
  for (int n = 100; n >= 1; --n) {
    const std::string number = std::to_string(n);
    if (number.find('1') != std::string::npos && number.find("10") == std::string::npos)
      expected.push_back(number);
  }
  // The text order gives "91", "81" … "21", "19" … "11", then "1".
  std::sort(expected.begin(), expected.end(), std::greater<>());  // the sort is by text
  const CommandLineRun r = run_trovix(
      {"search", "--engine", "0", "--sort", "--filter", "\"结果 \" 1 -10", "--unique", "demo"});
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<std::string> ids;
  for (const auto& row : tsv_rows(r.out)) ids.push_back(row[0]);
  ASSERT_FALSE(ids.empty());
  EXPECT_EQ(ids.front(), "ID");
  EXPECT_EQ(std::vector<std::string>(ids.begin() + 1, ids.end()), expected);
  // The log reports the count kept out of all 100 rows, here 18.
  EXPECT_NE(
      r.err.find("trovix: the filter shows " + std::to_string(expected.size()) + " of 100 rows\n"),
      std::string::npos)
      << r.err;

  const CommandLineRun txt =
      run_trovix({"search", "--engine", "0", "--format", "txt", "--filter", "-1 -2", "demo"});
  ASSERT_EQ(txt.code, 0) << txt.err;
  // 1 … 9 leaves 3 … 9, which is 7. In 10 … 99, tens 3 … 9 and units 0 or 3 … 9 give 7 × 8 = 56.
  // The total is 63, and TXT has no header line.
  EXPECT_EQ(lines_of(txt.out).size(), 63u);  // 3 … 9, and 30 … 99 without a 1 or a 2

  // The euro sign is a character of its own, as the page takes it.
  const CommandLineRun euro = run_trovix({"search", "--engine", "0", "--filter", "€", "demo"});
  ASSERT_EQ(euro.code, 0) << euro.err;
  EXPECT_NE(euro.err.find("trovix: the filter shows 0 of 100 rows\n"), std::string::npos)
      << euro.err;
}

// Sizes, validity and duplicates against the simulator's sites.
TEST_F(SearchCommand, FilterReadsSizesStatesAndLinksOfRealPages) {
  testing::SiteSimulator sim;
  const CommandLineRun all =
      run_trovix({"search", "--engine", "1", "--services", sim.services_file(), "k30"});
  // --min-size 1gb keeps fewer rows than the unfiltered run, and every size cell left is in GB.
  const CommandLineRun big = run_trovix(
      {"search", "--engine", "1", "--services", sim.services_file(), "--min-size", "1gb", "k30"});
  ASSERT_EQ(big.code, 0) << big.err;
  const auto all_rows = tsv_rows(all.out);
  const auto big_rows = tsv_rows(big.out);
  ASSERT_GT(big_rows.size(), 1u);
  EXPECT_LT(big_rows.size(), all_rows.size());
  for (std::size_t r = 1; r < big_rows.size(); ++r)
    EXPECT_NE(big_rows[r][3].find("GB"), std::string::npos) << big_rows[r][3];
  // A full-width blank inside the size, as the page takes it.
  const CommandLineRun wide = run_trovix(
      {"search", "--engine", "1", "--services", sim.services_file(), "--min-size", "1　GB", "k30"});
  ASSERT_EQ(wide.code, 0) << wide.err;
  EXPECT_EQ(wide.out, big.out);

  // On engine 5, --valid-only leaves only rows whose column 3 holds that one state text.
  const CommandLineRun valid = run_trovix(
      {"search", "--engine", "5", "--services", sim.services_file(), "--valid-only", "k12"});
  ASSERT_EQ(valid.code, 0) << valid.err;
  const auto valid_rows = tsv_rows(valid.out);
  ASSERT_GT(valid_rows.size(), 1u);
  for (std::size_t r = 1; r < valid_rows.size(); ++r) EXPECT_EQ(valid_rows[r][3], "有效");
}

}  // namespace
}  // namespace trovix
