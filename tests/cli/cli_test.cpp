// The command-line mode: argument errors, --version, a whole run of the
// built-in test engine, and the three output formats.
#include "cli/cli.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "search/results_list.h"
#include "support/sitesim_process.h"
#include "web/codec.h"

namespace trovix {
namespace {

namespace fs = std::filesystem;

// Holds one run's result; an empty code means run_command_line left the arguments for the window,
// as the first test shows.
struct Outcome {
  std::optional<int> code;
  std::string out, err;
};

// Prepends the program name, so arguments hold only what follows it; storage owns the strings, so
// the char pointers stay valid for the whole call.
Outcome run_cli(const std::vector<std::string>& arguments) {
  std::vector<std::string> storage{"trovix"};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // storage is not changed after this loop, so the pointers taken here stay valid.
  for (std::string& s : storage) argv.push_back(s.data());
  // The terminating null follows the C argv convention; the argc passed below does not count it.
  argv.push_back(nullptr);
  std::ostringstream out, err;
  Outcome result;
  // argc is the number of arguments plus one for "trovix".
  result.code = run_command_line(static_cast<int>(storage.size()), argv.data(), out, err);
  result.out = out.str();
  result.err = err.str();
  return result;
}

std::vector<std::string> lines_of(const std::string& text, char end = '\n') {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line, end);) lines.push_back(line);
  return lines;
}

class CommandLine : public ::testing::Test {
 protected:
  // mkdtemp rewrites the XXXXXX in pattern's own buffer, so each test gets a fresh folder.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "trovix-cli-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    // No per-user services file of the machine leaks into the runs.
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  }
  // The error_code overload of remove_all reports a failure instead of throwing, so cleanup never
  // aborts the test.
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  // Binary mode writes the text byte for byte, with no newline translation; returns the full path
  // for use as an argument.
  std::string write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    return dir_ + "/" + name;
  }
  std::string dir_;
};

// With no command, or only a services file in either spelling, no exit code is returned and the
// window runs.
TEST_F(CommandLine, WindowArgumentsAreLeftToTheWindow) {
  EXPECT_FALSE(run_cli({}).code.has_value());
  EXPECT_FALSE(run_cli({"--services", "x.ini"}).code.has_value());
  EXPECT_FALSE(run_cli({"--services=x.ini"}).code.has_value());

  std::vector<std::string> args{"trovix", "-x", "--services", "a.ini"};
  std::vector<char*> argv;
  for (auto& s : args) argv.push_back(s.data());
  EXPECT_EQ(services_file_argument(4, argv.data()), "a.ini");
  // argc limits the scan: with 2 only "trovix" and "-x" are seen, so "--services" at index 2 is
  // never reached; with 4, the unrelated "-x" does not stop the search.
  EXPECT_EQ(services_file_argument(2, argv.data()), std::nullopt);
}

TEST_F(CommandLine, VersionAndHelp) {
  const Outcome version = run_cli({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, "1.1.5\n");
  const Outcome help = run_cli({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("search --engine N"), std::string::npos);
  EXPECT_NE(help.out.find("--parallel N"), std::string::npos);
  // The engine list comes from the engine table.
  EXPECT_NE(help.out.find("  5  网盘引擎1  cloud-disk share index\n"), std::string::npos);
}

// Each case must exit 2, write nothing to standard output, and give a reason on standard error
// after the program-name prefix.
TEST_F(CommandLine, BadArgumentsExitWithTwoAndSayWhy) {
  const std::string missing_file = dir_ + "/absent.ini";
  const std::vector<std::vector<std::string>> cases = {
      {"bogus"},
      {"--version", "extra"},
      {"--services"},
      {"--services", "a.ini", "extra"},
      {"search"},
      {"search", "--engine"},
      {"search", "--engine", "0"},
      {"search", "--engine", "7", "word"},
      {"search", "--engine", "-1", "word"},
      {"search", "--engine", "12", "word"},
      {"search", "--engine", "two", "word"},
      {"search", "--engine", "0", "--format", "xml", "word"},
      {"search", "--engine", "0", "--colour", "word"},
      {"search", "--engine", "0", "one", "two"},
      {"search", "--engine", "0", ""},
      {"search", "--engine", "0", "bad\xff\xfe"},       // not UTF-8
      {"search", "--engine", "0", "\xc0\xaf"},          // overlong "/"
      {"search", "--engine", "0", "a\x01z"},            // control character
      {"search", "--engine", "0", "line\nbreak"},       // control character
      {"search", "--engine", "0", "\xF0\x9F\x98\x80"},  // no GBK form
      {"search", "--engine", "0", "（请输入关键词）"},  // the placeholder
      {"search", "--engine", "0", "--services", missing_file, "word"},
      {"search", "--engine", "0", "--parallel", "0", "word"},
      {"search", "--engine", "0", "--parallel", "17", "word"},
      {"search", "--engine", "0", "--parallel=-1", "word"},
      {"search", "--engine", "0", "--parallel", "4x", "word"},
      {"search", "--engine", "0", "--parallel", "", "word"},
      {"search", "--engine", "0", "word", "--parallel"},
  };
  for (const auto& c : cases) {
    std::string shown;
    // Brackets make an empty argument visible as "[]" in the failure trace.
    for (const auto& a : c) shown += "[" + a + "] ";
    SCOPED_TRACE(shown);
    const Outcome r = run_cli(c);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.starts_with("trovix: ")) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(CommandLine, TestEngineRunPrintsRowsAndStreamsTheLog) {
  const Outcome r = run_cli({"search", "--engine", "0", "--parallel", "16", "word"});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto lines = lines_of(r.out);
  // 101 lines are the header plus rows 1 to 100; the progress log goes only to standard error.
  ASSERT_EQ(lines.size(), 101u);
  EXPECT_EQ(lines[0], "ID\t标题（右击下载）");
  EXPECT_EQ(lines[1], "1\t测试结果 1");
  EXPECT_EQ(lines[100], "100\t测试结果 100");
  // The whole log is compared: one connecting line, one line per page for five pages, then the
  // total.
  EXPECT_EQ(r.err,
            "<<<连接服务器中，请稍后...\n"
            "<<<测试引擎正在加载1页内容\n<<<测试引擎正在加载2页内容\n<<<测试引擎正在加载3页内容\n"
            "<<<测试引擎正在加载4页内容\n<<<测试引擎正在加载5页内容\n"
            "<<<本次搜索内容全部加载完毕，共加载5页内容\n");
}

// A bad line in the services file is a warning, not an error: the run still exits 0.
TEST_F(CommandLine, ServicesFileProblemsAreWarningsAndLongKeywordsRun) {
  const std::string file =
      write("services.ini", "[sites]\nengine1=http://127.0.0.1:9/e1/\nnonsense\n");
  // "--" ends option parsing, so the 10,000-character keyword is taken as the keyword; both
  // options use the "=" spelling.
  const Outcome r = run_cli(
      {"search", "--services", file, "--format=csv", "--engine=0", "--", std::string(10'000, 'k')});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(r.err.starts_with("trovix: " + file + ":3: ")) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 101u);
  // CSV rows end in "\r\n"; splitting on '\n' leaves the '\r'.
  EXPECT_EQ(lines[0], "ID,标题（右击下载）\r");
}

// --verbose adds one line per request to standard error and changes nothing
// else: a live site shows its status, a dead one its failure text.
TEST_F(CommandLine, VerboseTellsADeadSiteFromAnEmptyResult) {
  testing::SiteSimulator sim;
  std::ifstream in(sim.services_file(), std::ios::binary);
  // Reads the simulator's services file whole, so the copies below start from its exact text.
  const std::string services((std::istreambuf_iterator<char>(in)), {});
  const std::string live = write("live.ini", services);
  // Appends a second [sites] section pointing engine2 at port 9; the GET line checked below shows
  // the run uses this address.
  const std::string dead =
      write("dead.ini", services + "\n[sites]\nengine2=http://127.0.0.1:9/e2/\n");

  const Outcome quiet = run_cli({"search", "--engine", "2", "--services", live, "t3"});
  const Outcome verbose =
      run_cli({"search", "--verbose", "--engine", "2", "--services", live, "t3"});
  ASSERT_EQ(verbose.code, 0) << verbose.err;
  // --verbose must not change the rows on standard output.
  EXPECT_EQ(verbose.out, quiet.out);
  std::string log_lines;
  std::vector<std::string> request_lines;
  // Request lines carry the "trovix: " prefix; everything else is the ordinary log.
  for (const std::string& line : lines_of(verbose.err)) {
    if (line.starts_with("trovix: "))
      request_lines.push_back(line);
    else
      log_lines += line + "\n";
  }
  // With the request lines taken out, the log matches the quiet run's exactly.
  EXPECT_EQ(log_lines, quiet.err);
  ASSERT_FALSE(request_lines.empty());
  const std::string first = "trovix: GET " + sim.http_base() + "/e2/";
  // The first request goes to engine 2's path on the simulator.
  EXPECT_TRUE(request_lines[0].starts_with(first)) << request_lines[0];
  for (const std::string& line : request_lines) {
    EXPECT_NE(line.find(" -> 200 OK ("), std::string::npos) << line;
    // Each request line ends with its duration in milliseconds.
    EXPECT_TRUE(line.ends_with(" ms)")) << line;
  }

  const Outcome gone = run_cli({"search", "--verbose", "--engine", "2", "--services", dead, "t3"});
  // A dead site still exits 0; only the verbose line shows its failure.
  ASSERT_EQ(gone.code, 0) << gone.err;
  EXPECT_NE(gone.err.find("trovix: GET http://127.0.0.1:9/e2/"), std::string::npos) << gone.err;
  EXPECT_NE(gone.err.find(" -> 711 发送请求失败! ("), std::string::npos) << gone.err;
}

TEST(WriteRows, EachFormatKeepsAwkwardCellsApart) {
  MemoryResultsList list;
  list.insert_column(0, "ID", 30);
  list.insert_column(1, gbk("标题"), 300);
  list.append_row({"1", gbk("甲,乙 \"丙\"")});
  list.append_row({"2", "tab\there\r\nnext \\ \x01"});
  list.append_row({"3"});

  struct Case {
    OutputFormat format;
    std::string expected;
  };
  const Case cases[] = {
      {OutputFormat::tsv, "ID\t标题\n1\t甲,乙 \"丙\"\n2\ttab here  next \\ \x01\n3\t\n"},
      {OutputFormat::csv,
       "ID,标题\r\n1,\"甲,乙 \"\"丙\"\"\"\r\n2,\"tab\there\r\nnext \\ \x01\"\r\n3,\r\n"},
      {OutputFormat::json,
       "[\n  {\"ID\": \"1\", \"标题\": \"甲,乙 \\\"丙\\\"\"},\n"
       "  {\"ID\": \"2\", \"标题\": \"tab\\there\\r\\nnext \\\\ \\u0001\"},\n"
       "  {\"ID\": \"3\", \"标题\": \"\"}\n]\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    write_rows(list, c.format, out);
    // The format's number identifies which case failed.
    EXPECT_EQ(out.str(), c.expected) << static_cast<int>(c.format);
  }
  MemoryResultsList empty;
  std::ostringstream out;
  write_rows(empty, OutputFormat::json, out);
  // An empty list still yields a valid JSON array.
  EXPECT_EQ(out.str(), "[]\n");
}

}  // namespace
}  // namespace trovix
