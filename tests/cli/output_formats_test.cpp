// The search's output: tsv, csv and json rows, the window's txt and xls export
// bytes, and --output writing a file as named or leaving it whole.
#include "cli/output_formats.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "search/results_list.h"
#include "support/command_line.h"
#include "web/codec.h"

namespace trovix {
namespace {

namespace fs = std::filesystem;
using testing::CommandLineRun;
using testing::run_trovix;
using testing::tsv_rows;

// Shares the command-line fixture; dir_ below is the scratch directory the tests write into.
class OutputFormats : public testing::CommandLineTest {};

// write_rows is called directly on an in-memory list. Cells go in GBK-encoded and the expected
// text is UTF-8, so every format also decodes them.
TEST(WriteRows, EachFormatKeepsAwkwardCellsApart) {
  MemoryResultsList list;
  list.insert_column(0, "ID", 30);
  list.insert_column(1, gbk("标题"), 300);
  list.append_row({"1", gbk("甲,乙 \"丙\"")});
  // A tab, a CR LF pair, a backslash and byte 0x01: each format must escape or replace every one
  // of them.
  list.append_row({"2", "tab\there\r\nnext \\ \x01"});
  // This row is shorter than the header, so every format writes its title cell as empty.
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
    // The enum value labels the failing case.
    EXPECT_EQ(out.str(), c.expected) << static_cast<int>(c.format);
  }
  MemoryResultsList empty;
  std::ostringstream out;
  // A list with no columns and no rows gives only an empty JSON array.
  write_rows(empty, OutputFormat::json, out);
  EXPECT_EQ(out.str(), "[]\n");
}

// The expected bytes are rebuilt from the default TSV run of the same search, so this relies on
// the test engine giving identical rows on each run.
TEST_F(OutputFormats, TxtAndXlsAreTheWindowsExportBytes) {
  const CommandLineRun tsv = run_trovix({"search", "--engine", "0", "demo"});
  const CommandLineRun txt = run_trovix({"search", "--engine", "0", "--format", "txt", "demo"});
  const CommandLineRun xls = run_trovix({"search", "--engine", "0", "--format=xls", "demo"});
  ASSERT_EQ(txt.code, 0);
  ASSERT_EQ(xls.code, 0);
  const auto rows = tsv_rows(tsv.out);
  std::string expected_txt;
  std::string expected_xls = "<table border=\"1\">\r\n  <tr>\r\n";
  for (const std::string& header : rows[0]) expected_xls += "    <th>" + gbk(header) + "</th>\r\n";
  expected_xls += "  </tr>\r\n";
  for (std::size_t r = 1; r < rows.size(); ++r) {
    expected_xls += "  <tr>\r\n";
    for (const std::string& cell : rows[r]) {
      // TXT has no header row and puts a comma after every cell, the last one included; each row
      // then ends with CR LF.
      expected_txt += gbk(cell) + ",";
      expected_xls += "    <td>" + gbk(cell) + "</td>\r\n";
    }
    expected_txt += "\r\n";
    expected_xls += "  </tr>\r\n";
  }
  expected_xls += "</table>\r\n";
  EXPECT_EQ(txt.out, expected_txt);
  EXPECT_EQ(xls.out, expected_xls);
}

TEST_F(OutputFormats, OutputGoesToTheFileAsNamedOrLeavesItWhole) {
  const std::string target = dir_ + "/结果 list.txt";
  const CommandLineRun written =
      run_trovix({"search", "--engine", "0", "--format", "txt", "--output", target, "demo"});
  ASSERT_EQ(written.code, 0) << written.err;
  EXPECT_EQ(written.out, "");
  EXPECT_EQ(testing::read_whole_file(target),
            run_trovix({"search", "--engine", "0", "--format", "txt", "demo"}).out);
  // The name is used exactly as given, with no extension added.
  EXPECT_FALSE(fs::exists(target + ".txt"));

  const std::string unwritable = dir_ + "/no/such/x.csv";
  const CommandLineRun missing =
      run_trovix({"search", "--engine", "0", "--output=" + unwritable, "demo"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_TRUE(missing.err.ends_with("trovix: cannot write " + unwritable + "\n")) << missing.err;
  EXPECT_EQ(missing.out, "");

  // A directory in the way: nothing is damaged.
  fs::create_directory(dir_ + "/taken");
  // Writing onto an existing directory fails with exit 1 and leaves that directory in place.
  EXPECT_EQ(run_trovix({"search", "--engine", "0", "--output", dir_ + "/taken", "demo"}).code, 1);
  EXPECT_TRUE(fs::is_directory(dir_ + "/taken"));
}

}  // namespace
}  // namespace trovix
