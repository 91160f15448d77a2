// The command line's entry: which arguments are left to the window, --version,
// --help, and every way arguments can be wrong, with the exact message.
#include "support/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/options.h"

namespace trovix {
namespace {

using testing::run_trovix;

// Adds nothing to testing::CommandLineTest; it only names the suite.
class CommandLine : public testing::CommandLineTest {};

// Arguments that only choose files for the window give no exit code. This includes "--services"
// followed by an empty name, whereas "--services=" with nothing after it is an argument error
// below.
TEST_F(CommandLine, WindowArgumentsAreLeftToTheWindow) {
  EXPECT_FALSE(run_trovix({}).code.has_value());
  EXPECT_FALSE(run_trovix({"--services", "x.ini"}).code.has_value());
  EXPECT_FALSE(run_trovix({"--services=x.ini"}).code.has_value());
  // An empty name given apart reaches the window, which reports it unreadable.
  EXPECT_FALSE(run_trovix({"--services", ""}).code.has_value());
  EXPECT_FALSE(run_trovix({"--engines", "defs", "--services", "x.ini"}).code.has_value());

  // file is what services_file_argument should return for arguments; nullopt when none is given.
  struct Case {
    std::vector<std::string> arguments;
    std::optional<std::string> file;
  };
  const Case cases[] = {
      {{"trovix", "--services", "a.ini"}, "a.ini"},
      {{"trovix", "--services=b.ini"}, "b.ini"},
      {{"trovix"}, std::nullopt},
      {{"trovix", "--engines", "defs", "--services=c.ini"}, "c.ini"},
  };
  // Each case is taken by copy because s.data() needs non-const strings; argv then points into
  // this copy for the rest of the iteration.
  for (Case c : cases) {
    std::vector<char*> argv;
    for (auto& s : c.arguments) argv.push_back(s.data());
    // No null terminator is pushed; argc alone bounds the scan. The argument count marks which
    // case failed.
    EXPECT_EQ(services_file_argument(static_cast<int>(argv.size()), argv.data()), c.file)
        << c.arguments.size();
  }
  std::vector<std::string> words{"trovix", "--services", "a.ini", "--engines=defs"};
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  // The engines folder is read even when it follows the services file and its value.
  EXPECT_EQ(read_window_arguments(4, argv.data()).engines_folder, "defs");
}

TEST_F(CommandLine, VersionAndHelp) {
  const testing::CommandLineRun version = run_trovix({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, "1.1.5\n");
  // Both spellings must print the same usage, starting with the window line.
  for (const char* flag : {"--help", "-h"}) {
    const testing::CommandLineRun help = run_trovix({flag});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.starts_with(
        "Usage:\n  trovix [--services FILE] [--engines DIR]   open the window\n"));
    // Each listed word must appear somewhere in the help text, so dropping an option's line from
    // the usage fails here.
    for (const char* word : {"search --engine N|NAME", "--parallel N", "--sort", "txt|xls",
                             "--output FILE", "trovix magnet", "trovix sites", "--filter WORDS",
                             "--min-size SIZE", "--max-size SIZE", "--valid-only", "--unique",
                             "trovix engines [--engines DIR]", "engines check FILE", "--page"})
      EXPECT_NE(help.out.find(word), std::string::npos) << word;
    // The engine list comes from the engine table.
    EXPECT_NE(help.out.find("\nEngines:\n  1  种子引擎1  torrent index\n"), std::string::npos);
    EXPECT_NE(help.out.find("  5  网盘引擎1  cloud-disk share index\n"), std::string::npos);
    // The help text must end with the test engine's entry and the NAME line.
    EXPECT_TRUE(
        help.out.ends_with("  0  the built-in test engine (no network; digits in the "
                           "keyword set a\n     per-page delay in milliseconds)\n"
                           "  NAME  a defined engine (trovix engines lists them)\n"));
  }
}

// Exit 2, nothing on standard output, and one reason followed by the hint.
TEST_F(CommandLine, BadArgumentsExitWithTwoAndSayWhy) {
  // The file sits in the test's empty temp folder, so it never exists; every command that reads it
  // must give the same "cannot be read" reason.
  const std::string missing = dir_ + "/absent.ini";
  const std::string unreadable = missing + ": cannot be read";
  // A zero, a value over 16, a negative value, trailing letters or an empty value all give this
  // one reason.
  const std::string no_parallel = "--parallel needs a whole number from 1 to 16";
  // reason is the text between the "trovix: " prefix and the hint line.
  struct Case {
    std::vector<std::string> arguments;
    std::string reason;
  };
  // Notable contrasts in this table. "--colour=red" and "--verbose=yes" are named without their
  // values, while under magnet "--bogus=1" is named whole, and under sites it is an unexpected
  // argument. After "--", "--sort" counts as a second keyword. A bad --sort column lists that
  // engine's sortable columns, and full-width digits are no size.
  const Case cases[] = {
      {{"bogus"}, "unknown command \"bogus\""},
      {{"--version", "extra"}, "--version takes no arguments"},
      {{"--services"}, "--services needs a file name"},
      {{"--services="}, "--services needs a file name"},
      {{"--services", "a.ini", "extra"}, "unexpected argument \"extra\""},
      {{"--services=a.ini", "extra"}, "unexpected argument \"extra\""},
      // search
      {{"search"}, "search needs --engine N or --engine NAME"},
      {{"search", "--engine", "nosuch", "word"}, "unknown engine \"nosuch\" (engines are 0 to 6)"},
      {{"search", "--engines", "", "--engine", "0", "word"}, "--engines needs a folder name"},
      {{"search", "--engines=a", "--engines=b", "--engine", "0", "word"},
       "--engines is given twice"},
      {{"search", "--engine"}, "--engine needs a value"},
      {{"search", "--engine", "0"}, "search needs a keyword"},
      {{"search", "--engine", "7", "word"}, "unknown engine \"7\" (engines are 0 to 6)"},
      {{"search", "--engine", "-1", "word"}, "unknown engine \"-1\" (engines are 0 to 6)"},
      {{"search", "--engine", "12", "word"}, "unknown engine \"12\" (engines are 0 to 6)"},
      {{"search", "--engine=two", "word"}, "unknown engine \"two\" (engines are 0 to 6)"},
      {{"search", "--engine", "0", "--format", "xml", "word"},
       "unknown format \"xml\" (tsv, csv, json, txt or xls)"},
      {{"search", "--engine", "0", "--colour", "word"}, "unknown option --colour"},
      {{"search", "--engine", "0", "--colour=red", "word"}, "unknown option --colour"},
      {{"search", "--verbose=yes", "--engine", "0", "word"}, "unknown option --verbose"},
      {{"search", "--engine", "0", "one", "two"},
       "more than one keyword (quote a keyword that holds spaces)"},
      {{"search", "--engine", "0", "--", "one", "--sort"},
       "more than one keyword (quote a keyword that holds spaces)"},
      {{"search", "--engine", "0", ""}, "the keyword is empty"},
      {{"search", "--engine", "0", "bad\xff\xfe"}, "the keyword is not valid UTF-8"},
      {{"search", "--engine", "0", "\xc0\xaf"}, "the keyword is not valid UTF-8"},      // overlong
      {{"search", "--engine", "0", "\xed\xa0\x80"}, "the keyword is not valid UTF-8"},  // surrogate
      {{"search", "--engine", "0", "a\x01z"}, "the keyword holds control characters"},
      {{"search", "--engine", "0", "line\nbreak"}, "the keyword holds control characters"},
      {{"search", "--engine", "0", "\xF0\x9F\x98\x80"},
       "the keyword holds characters that GBK cannot represent"},
      {{"search", "--engine", "0", "（请输入关键词）"}, "请先输入搜索内容！"},
      {{"search", "--engine", "0", "--services", missing, "word"}, unreadable},
      {{"search", "--services"}, "--services needs a value"},
      {{"search", "--services=", "--engine", "0", "word"}, "--services needs a file name"},
      {{"search", "--engine", "0", "--parallel", "0", "word"}, no_parallel},
      {{"search", "--engine", "0", "--parallel", "17", "word"}, no_parallel},
      {{"search", "--engine", "0", "--parallel=-1", "word"}, no_parallel},
      {{"search", "--engine", "0", "--parallel", "4x", "word"}, no_parallel},
      {{"search", "--engine", "0", "--parallel", "", "word"}, no_parallel},
      {{"search", "--engine", "0", "word", "--parallel"}, "--parallel needs a value"},
      {{"search", "--engine", "0", "--sort=yes", "k"},
       "unknown --sort column \"yes\": engine 0 sorts by id (ID), title (标题（右击下载）)"},
      {{"search", "--engine", "6", "k", "--sort", "size"},
       "unknown --sort column \"size\": engine 6 sorts by id (ID), title (标题（右击下载）), "
       "date (收录时间), share (访问链接), state (状态)"},
      {{"search", "--engine", "1", "--sort", "size:up", "k"},
       "the --sort direction in \"size:up\" is neither asc nor desc"},
      {{"search", "--engine", "1", "--sort=", "k"}, "--sort= needs a column"},
      {{"search", "--engine", "1", "--sort", "size"},
       "search needs a keyword (--sort took \"size\" as its column; write a keyword that names "
       "a column after \"--\")"},
      {{"search", "--engine", "0", "--output", "", "k"}, "--output needs a file name"},
      {{"search", "--engine", "0", "k", "--output"}, "--output needs a value"},
      {{"search", "--engine", "0", "k", "--filter"}, "--filter needs a value"},
      {{"search", "--engine", "0", "--filter", "a \"b", "k"},
       "the --filter text has a double quote that is never closed"},
      {{"search", "--engine", "0", "--filter", "- -", "k"},
       "the --filter text has a \"-\" with no word after it"},
      {{"search", "--engine", "0", "--filter", std::string(300, 'x'), "k"},
       "the --filter text is longer than 256 bytes"},
      {{"search", "--engine", "0", "--filter", "\xF0\x9F\x98\x80", "k"},
       "the --filter text holds characters that GBK cannot represent"},
      {{"search", "--engine", "1", "--min-size", "big", "k"},
       "--min-size \"big\" is no size (write a number and a unit: 700MB, 1.5GB, 200 KB)"},
      {{"search", "--engine", "1", "--max-size=1 XB", "k"},
       "--max-size \"1 XB\" is no size (write a number and a unit: 700MB, 1.5GB, 200 KB)"},
      {{"search", "--engine", "1", "--min-size", "３０GB", "k"},  // as the page reads it
       "--min-size \"３０GB\" is no size (write a number and a unit: 700MB, 1.5GB, 200 KB)"},
      {{"search", "--engine", "1", "--min-size", "2GB", "--max-size", "1GB", "k"},
       "--max-size is below --min-size"},
      {{"search", "--engine", "1", "--valid-only", "k"},
       "--valid-only needs a cloud-disk engine (engine 1 lists no share states)"},
      {{"search", "--engine", "6", "--max-size", "1GB", "k"},
       "--min-size and --max-size need a torrent engine (engine 6 lists no sizes)"},
      {{"search", "--engine", "0", "--unique=yes", "k"}, "--unique takes no value"},
      // magnet
      {{"magnet"}, "magnet needs the URL of a detail page"},
      {{"magnet", ""}, "magnet needs the URL of a detail page"},
      {{"magnet", "a", "b"}, "more than one URL"},
      {{"magnet", "--services"}, "--services needs a file name"},
      {{"magnet", "--services", "", "http://x"}, "--services needs a file name"},
      {{"magnet", "--services=", "http://x"}, "--services needs a file name"},
      {{"magnet", "--bogus=1", "http://x"}, "unknown option --bogus=1"},
      {{"magnet", "--services", missing, "http://x"}, unreadable},
      // sites
      {{"sites", "--format", "yaml"}, "unknown format \"yaml\" (table or json)"},
      {{"sites", "--format="}, "unknown format \"\" (table or json)"},
      {{"sites", "--format"}, "--format needs a value"},
      {{"sites", "--services"}, "--services needs a value"},
      {{"sites", "--services="}, "--services needs a file name"},
      {{"sites", "--services", missing}, unreadable},
      {{"sites", "--"}, "unexpected argument \"--\""},
      {{"sites", "extra"}, "unexpected argument \"extra\""},
      {{"sites", "--bogus=1"}, "unexpected argument \"--bogus=1\""},
      {{"sites", "--engines"}, "--engines needs a folder name"},
      // engines
      {{"engines", "extra"}, "unexpected argument \"extra\""},
      {{"engines", "check"}, "engines check needs a definition file"},
      {{"engines", "check", "a.toml", "b.toml"}, "unexpected argument \"b.toml\""},
      {{"engines", "--engines=x", "check", "a.toml"},
       "engines check reads one file, not --engines"},
      {{"--engines", "x", "bogus"}, "unexpected argument \"bogus\""},
      {{"engines", "check", "a.toml", "--keyword", "k"}, "--keyword goes with --page"},
      {{"engines", "check", "a.toml", "--page"}, "--page needs a value"},
      {{"engines", "--page", "p.html"}, "unexpected argument \"--page\""},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.arguments) shown += "[" + a + "] ";
    SCOPED_TRACE(shown);
    const testing::CommandLineRun r = run_trovix(c.arguments);
    EXPECT_EQ(r.code, 2);
    // All of standard error is compared, so any extra line fails. For {"bogus"} the expected text
    // is "trovix: unknown command \"bogus\"\nTry 'trovix --help'.\n".
    EXPECT_EQ(r.err, "trovix: " + c.reason + "\nTry 'trovix --help'.\n");
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace trovix
