// trovix search --engine all / --engine 1,3,4: the merged rows in the
// formats, each engine's outcome and the summary on standard error, the exit
// status, --no-group and the arguments it refuses.
#include <gtest/gtest.h>

#include <set>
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

class AllEnginesCommand : public testing::CommandLineTest {
 protected:
  // One simulator serves the whole suite. It is created once and deleted after the last test.
  static void SetUpTestSuite() { sim_ = new testing::SiteSimulator(); }
  static void TearDownTestSuite() {
    delete sim_;
    sim_ = nullptr;
  }
  // Copies the simulator's services file into sim.ini, with `extra` appended.
  std::string services(const std::string& extra = {}) {
    return write("sim.ini", testing::read_whole_file(sim_->services_file()) + extra);
  }
  // Counts non-overlapping matches, stepping past each one. For example, "aaaa" contains "aa"
  // twice.
  static int count_of(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size()))
      ++count;
    return count;
  }

  static inline testing::SiteSimulator* sim_ = nullptr;
};

TEST_F(AllEnginesCommand, MergedRowsWithTheirSourcesInEveryFormat) {
  const std::string file = services();
  const std::string keyword = "overlap-x30";
  const CommandLineRun tsv = run_trovix(
      {"search", "--engine", "all", "--services", file, "--sort", "--parallel", "1", keyword});
  ASSERT_EQ(tsv.code, 0) << tsv.err;
  const auto rows = tsv_rows(tsv.out);
  ASSERT_GT(rows.size(), 2u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"ID", "标题", "收录时间", "文件大小", "热度", "链接",
                                               "状态", "来源"}));
  // Outcome lines, one per engine, then the summary with the rows written.
  for (const char* caption :
       {"种子引擎1", "种子引擎2", "种子引擎3", "种子引擎4", "网盘引擎1", "网盘引擎2"})
    EXPECT_EQ(count_of(tsv.err, std::string("<<<") + caption + "："), 1) << tsv.err;
  // The summary's row count excludes the header, so it is rows.size() - 1.
  EXPECT_NE(tsv.err.find("合并为" + std::to_string(rows.size() - 1) + "行"), std::string::npos)
      << tsv.err;
  EXPECT_NE(tsv.err.find("没有引擎失败\n"), std::string::npos);

  // The same rows in the same (sorted) order whatever the parallel limit.
  const CommandLineRun four = run_trovix(
      {"search", "--engine", "all", "--services", file, "--sort", "--parallel", "4", keyword});
  ASSERT_EQ(four.code, 0);
  // The ID column is dropped and the rows are compared as multisets, so only the contents of the
  // rows must match between the two runs.
  auto without_ids = [](std::vector<std::vector<std::string>> table) {
    std::multiset<std::vector<std::string>> set;
    for (auto& row : table) {
      row.erase(row.begin());
      set.insert(row);
    }
    return set;
  };
  EXPECT_EQ(without_ids(tsv_rows(four.out)), without_ids(rows));

  // json: each object's "sources" lists the engine numbers its 来源 names.
  const CommandLineRun json = run_trovix(
      {"search", "--engine", "all", "--services", file, "--sort", "--format", "json", keyword});
  ASSERT_EQ(json.code, 0);
  const auto lines = lines_of(json.out);
  // There is one object line per data row plus "[" and "]". That is rows.size() - 1 + 2, which
  // equals rows.size() + 1.
  ASSERT_EQ(lines.size(), rows.size() + 1);  // "[" and "]" for the header line
  int grouped = 0;
  // Takes each object's 来源 text up to the sources key and its list up to "]}". The captions are
  // mapped to numbers in engine order, so a 来源 naming 种子引擎1 and 网盘引擎1 must list "1, 5".
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::string cell_key = "\"来源\": \"";
    const std::string list_key = "\", \"sources\": [";
    const std::size_t cell_at = line.find(cell_key);
    const std::size_t list_at = line.find(list_key);
    ASSERT_TRUE(cell_at != std::string::npos && list_at != std::string::npos) << line;
    const std::size_t cell_start = cell_at + cell_key.size();
    const std::size_t list_start = list_at + list_key.size();
    const std::string sources_cell = line.substr(cell_start, list_at - cell_start);
    const std::string listed = line.substr(list_start, line.find("]}") - list_start);
    static const std::pair<const char*, const char*> kNumbers[] = {
        {"种子引擎1", "1"}, {"种子引擎2", "2"}, {"种子引擎3", "3"},
        {"种子引擎4", "4"}, {"网盘引擎1", "5"}, {"网盘引擎2", "6"}};
    std::string numbers;
    for (const auto& [caption, number] : kNumbers) {
      if (sources_cell.find(caption) == std::string::npos) continue;
      numbers += (numbers.empty() ? "" : ", ") + std::string(number);
    }
    EXPECT_EQ(listed, numbers) << line;
    // grouped counts rows whose list holds a comma, that is rows from more than one engine. At
    // least one such row must exist.
    grouped += numbers.find(',') != std::string::npos ? 1 : 0;
  }
  EXPECT_GT(grouped, 0);
}

TEST_F(AllEnginesCommand, AListOfEnginesAndNoGroup) {
  const std::string file = services();
  const CommandLineRun merged =
      run_trovix({"search", "--engine", "1,3", "--services", file, "overlap-x16"});
  ASSERT_EQ(merged.code, 0) << merged.err;
  // Only engines 1 and 3 run, so engine 2 never appears on standard error.
  EXPECT_EQ(merged.err.find("种子引擎2"), std::string::npos);
  const CommandLineRun flat =
      run_trovix({"search", "--engine", "1,3", "--no-group", "--services", file, "overlap-x16"});
  ASSERT_EQ(flat.code, 0) << flat.err;
  const auto merged_rows = tsv_rows(merged.out);
  const auto flat_rows = tsv_rows(flat.out);
  // Without grouping, rows are not merged, so the flat output has more rows. Each row names a
  // single engine.
  EXPECT_LT(merged_rows.size(), flat_rows.size());
  for (std::size_t i = 1; i < flat_rows.size(); ++i) {
    const std::string& source = flat_rows[i].back();
    EXPECT_TRUE(source == "种子引擎1" || source == "种子引擎3") << source;
  }
  // Unmerged, the result count and the row count are the same number.
  EXPECT_NE(flat.err.find("共" + std::to_string(flat_rows.size() - 1) + "条结果，合并为" +
                          std::to_string(flat_rows.size() - 1) + "行"),
            std::string::npos)
      << flat.err;
}

// 0 when one engine answered, 1 when none did.
TEST_F(AllEnginesCommand, ExitStatusSaysWhetherAnyEngineAnswered) {
  const std::string file = services();
  const CommandLineRun one_fails =
      run_trovix({"search", "--engine", "1,4", "--services", file, "overlap-failsite4-x5"});
  EXPECT_EQ(one_fails.code, 0) << one_fails.err;
  EXPECT_NE(one_fails.err.find("<<<种子引擎4：失败（"), std::string::npos) << one_fails.err;
  EXPECT_NE(one_fails.err.find("失败的引擎：种子引擎4\n"), std::string::npos);

  // Both engines point at a path that fails, so no engine answers: the exit status is 1 and only
  // the header line is written.
  const std::string failing =
      write("failing.ini", "[sites]\nengine1=" + sim_->http_base() +
                               "/faulty/500/\nengine2=" + sim_->http_base() + "/faulty/500/\n");
  const CommandLineRun none =
      run_trovix({"search", "--engine", "1,2", "--services", failing, "x5"});
  EXPECT_EQ(none.code, 1) << none.err;
  EXPECT_EQ(none.out, "ID\t标题\t收录时间\t文件大小\t热度\t链接\t状态\t来源\n");

  // No site set at all: the one line, the hint, exit 1.
  const CommandLineRun unset = run_trovix({"search", "--engine", "all", "x5"});
  EXPECT_EQ(unset.code, 1);
  EXPECT_EQ(count_of(unset.err, "的站点还没有设置"), 1) << unset.err;
  EXPECT_NE(unset.err.find("trovix: no engine searched has a site address configured"),
            std::string::npos);
}

TEST_F(AllEnginesCommand, RefusesWhatNamesNoEngines) {
  // Each case runs as "search <arguments> word" and must exit with 2, with standard error starting
  // "trovix: " plus the problem.
  const struct {
    std::vector<std::string> arguments;
    std::string problem;
  } cases[] = {
      {{"--engine", "1,9"}, "unknown engines \"1,9\""},
      {{"--engine", "1,1"}, "unknown engines \"1,1\""},
      {{"--engine", "all,2"}, "unknown engines \"all,2\""},
      {{"--engine", "0,1"}, "unknown engines \"0,1\""},
      {{"--engine", "1,"}, "unknown engines \"1,\""},
      {{"--engine", "2", "--no-group"}, "--no-group needs --engine all or a list of engines"},
      {{"--engine", "all", "--no-group=yes"}, "--no-group takes no value"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"search"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    arguments.push_back("word");
    const CommandLineRun r = run_trovix(arguments);
    EXPECT_EQ(r.code, 2) << c.problem;
    EXPECT_TRUE(r.err.starts_with("trovix: " + c.problem)) << r.err;
  }
}

}  // namespace
}  // namespace trovix
