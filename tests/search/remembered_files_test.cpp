// The search panel's own files: the search history (newest first, no
// repeats, at most 50, switched off keeps nothing) and the remembered
// settings, each round trip through its file, and damaged files that are
// read as empty or default with one line for the log and never changed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "search/remembered_settings.h"
#include "search/search_history.h"
#include "search/user_file_text.h"

namespace trovix {
namespace {

namespace fs = std::filesystem;
using Keywords = std::vector<std::string>;

// Each test gets its own new folder under the system temp directory, made in SetUp and deleted
// with everything in it in TearDown, so files written by one test never reach another.
class RememberedFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the trailing XXXXXX in place through data(), so after the call the string
    // holds the name of the folder it created; the ASSERT stops the test before any file is
    // written if that fails.
    std::string pattern = (fs::temp_directory_path() / "trovix-remembered-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    std::error_code error;
    // The error_code overloads keep TearDown from throwing when "unreadable" does not exist, which
    // holds in every test but the damaged-files one, and mode 0 is undone before the folder is
    // removed.
    fs::permissions(folder_ / "unreadable", fs::perms::owner_all, error);
    fs::remove_all(folder_, error);
  }
  static void write(const fs::path& path, const std::string& bytes) {
    // The stream is a temporary, so it is closed and flushed at the end of this statement, before
    // any later load reads the file; binary mode keeps \r and \0 bytes exactly as given.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string read(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream buffer;
    buffer << file.rdbuf();
    return buffer.str();
  }
  fs::path folder_;
};

// Keywords that would break a line-per-keyword file if written as they stand.
const Keywords kHostileKeywords = {"two\nlines",
                                   "cr\r\nlf",
                                   "back\\slash\\n",
                                   "\\",
                                   "tab\there",
                                   std::string("nul\0byte", 8),
                                   "中文 关键词",
                                   "  ",
                                   "# not a comment",
                                   "[not a section]",
                                   "trailing\\",
                                   "\x7f\x01",
                                   "half \xe4\xb8 a character",
                                   "\xff\xfe",
                                   "\xed\xa0\x80 surrogate"};

// record returns whether the list changed, which is whether the file needs writing: recording the
// newest keyword again changes nothing, while recording an older one moves it to the front.
TEST_F(RememberedFilesTest, HistoryKeepsTheNewestFiftyWithoutRepeatsAndRoundTrips) {
  SearchHistory history;
  EXPECT_TRUE(history.record("a"));
  EXPECT_TRUE(history.record("b"));
  EXPECT_FALSE(history.record("b"));  // already the newest: nothing to write
  EXPECT_TRUE(history.record("a"));   // the older copy goes
  EXPECT_EQ(history.keywords(), (Keywords{"a", "b"}));
  EXPECT_FALSE(history.record(""));
  // The length limit is inclusive: kLongestKeyword characters are kept and one more is refused.
  EXPECT_FALSE(history.record(std::string(SearchHistory::kLongestKeyword + 1, 'x')));
  EXPECT_TRUE(history.record(std::string(SearchHistory::kLongestKeyword, 'x')));

  // After k0 to k59 the list is full, newest first: k59 leads and k10 is last, which makes 50
  // entries (59 - 10 + 1), and every earlier keyword has dropped off.
  for (int i = 0; i < 60; ++i) history.record("k" + std::to_string(i));
  ASSERT_EQ(history.keywords().size(), SearchHistory::kLimit);
  EXPECT_EQ(history.keywords().front(), "k59");
  EXPECT_EQ(history.keywords().back(), "k10");

  for (const std::string& keyword : kHostileKeywords) history.record(keyword);
  const fs::path file = folder_ / "search_history.txt";
  write(file, history.file_bytes());
  const LoadedHistory loaded = load_search_history(file);
  EXPECT_EQ(loaded.problem, "");
  EXPECT_EQ(loaded.keywords, history.keywords());
  // One keyword a line, whatever it holds.
  const std::string bytes = read(file);
  // Every keyword, including the ones holding \n, \r or \0, takes exactly one line, so line breaks
  // inside keywords must be written in some other form; the one extra newline belongs to a line
  // that holds no keyword.
  EXPECT_EQ(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')),
            1 + SearchHistory::kLimit);
}

// The constructor takes keywords newest first; remove and clear return true only when something
// was removed.
TEST_F(RememberedFilesTest, HistoryRemovesOneClearsAllAndKeepsNothingWhileOff) {
  SearchHistory history({"c", "b", "a"});
  EXPECT_TRUE(history.remove("b"));
  EXPECT_FALSE(history.remove("b"));
  EXPECT_EQ(history.keywords(), (Keywords{"c", "a"}));
  EXPECT_TRUE(history.clear());
  EXPECT_FALSE(history.clear());
  EXPECT_TRUE(history.keywords().empty());

  history.record("kept");
  // set_enabled(true) later returns false because turning recording back on changes no kept
  // keyword, while turning it off here drops "kept".
  EXPECT_TRUE(history.set_enabled(false));  // forgets what it kept
  EXPECT_TRUE(history.keywords().empty());
  EXPECT_FALSE(history.record("secret"));
  EXPECT_TRUE(history.keywords().empty());
  EXPECT_FALSE(history.set_enabled(true));
  EXPECT_TRUE(history.record("again"));
  EXPECT_EQ(history.keywords(), (Keywords{"again"}));
}

// Every damaged file gives one line for the log and no keyword or the
// defaults; the file stays as it was.
TEST_F(RememberedFilesTest, DamagedFilesAreIgnoredWithOneLineAndLeftAlone) {
  // 10 MiB of the same non-text byte, written in ten 1 MiB pieces.
  const fs::path big = folder_ / "big";
  {
    std::ofstream out(big, std::ios::binary);
    const std::string junk(1 << 20, '\xAB');
    for (int i = 0; i < 10; ++i) out << junk;
  }
  // The text holds zero bytes, so its length of 18 is passed explicitly; a C string would stop at
  // the first one.
  write(folder_ / "binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18));
  fs::create_directories(folder_ / "folder");
  // The contents are a well-formed history file with its header line, so after chmod only the
  // missing read permission makes it damaged.
  write(folder_ / "unreadable", "# Trovix search history: one keyword a line, newest first\na\n");
  ::chmod((folder_ / "unreadable").c_str(), 0);
  ::mkfifo((folder_ / "pipe").c_str(), 0600);
  // Readable text without the header line still counts as damage.
  write(folder_ / "plain_text", "just some words\nand more\n");

  std::vector<std::string> cases = {"big", "binary", "folder", "pipe", "plain_text"};
  // Root ignores mode 0 and could read the file, so the case would not fail.
  if (::geteuid() != 0) cases.push_back("unreadable");  // root reads anything
  for (const std::string& name : cases) {
    SCOPED_TRACE(name);
    const fs::path path = folder_ / name;
    // Type and bytes are taken before loading so the checks below can show that neither loader
    // replaced, truncated or rewrote the path; the FIFO is never read here, since it is not a
    // regular file.
    const auto before = fs::status(path).type();
    const std::string bytes_before = fs::is_regular_file(path) ? read(path) : "";
    const LoadedHistory history = load_search_history(path);
    // The same damaged path goes to the settings loader; the 6 bounds the engine numbers it
    // accepts, as engine = 7 shows further down.
    const LoadedSettings settings = load_remembered_settings(path, 6);
    // A huge file is refused by its size, never read into memory.
    if (name == "big") {
      EXPECT_NE(history.problem.find("too large"), std::string::npos) << history.problem;
    }
    EXPECT_TRUE(history.keywords.empty());
    EXPECT_EQ(settings.settings, RememberedSettings{});
    // Both problems must name the path and fit on a single log line.
    for (const std::string& problem : {history.problem, settings.problem}) {
      EXPECT_NE(problem.find(path.string()), std::string::npos) << problem;
      EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
    }
    EXPECT_EQ(fs::status(path).type(), before);
    // The unreadable file is skipped because read() here could not open it either.
    if (fs::is_regular_file(path) && name != "unreadable") {
      EXPECT_EQ(read(path), bytes_before);
    }
  }

  // Missing and empty files are no damage.
  write(folder_ / "empty", "");
  for (const char* name : {"missing", "empty"}) {
    EXPECT_EQ(load_search_history(folder_ / name).problem, "") << name;
    EXPECT_EQ(load_remembered_settings(folder_ / name, 6).problem, "") << name;
  }
}

TEST_F(RememberedFilesTest, HistoryLinesThatCannotBeReadAreSkippedAndTheRestKept) {
  const LoadedHistory loaded = parse_search_history(
      "# Trovix search history: one keyword a line, newest first\r\n"
      "good\r\nbroken\\q\r\n\r\n" +
          std::string(SearchHistory::kLongestKeyword + 1, 'x') + "\ngood\nlast\\",
      "h.txt");
  EXPECT_EQ(loaded.keywords, (Keywords{"good"}));
  EXPECT_EQ(loaded.problem, "h.txt:3: 3 damaged line(s) skipped");
}

TEST_F(RememberedFilesTest, SettingsRoundTripWhateverTheBoxesHold) {
  const fs::path file = folder_ / "settings.ini";
  for (const std::string& text : kHostileKeywords) {
    SCOPED_TRACE(text);
    // Each hostile text goes into every free-text field, padded with spaces, "=" and brackets, so
    // that the round trip must keep leading and trailing spaces and anything that looks like INI
    // syntax.
    const RememberedSettings settings{.engine = 5,
                                      .all_engines = false,
                                      .defined_engine = text,
                                      .filter_words = text + " = [x]",
                                      .min_size = " " + text,
                                      .max_size = text + " ",
                                      .valid_only = true,
                                      .unique = true,
                                      .history = false};
    write(file, settings_file_bytes(settings));
    const LoadedSettings loaded = load_remembered_settings(file, 6);
    EXPECT_EQ(loaded.problem, "");
    EXPECT_EQ(loaded.settings, settings);
  }
  // Reloading the last file written still gives engine 5.
  EXPECT_EQ(load_remembered_settings(file, 6).settings.engine, 5);

  // "全部引擎" and a defined engine (by its name, whatever it holds) come back too.
  std::vector<RememberedSettings> choices(3);
  choices[0].all_engines = true;
  choices[1].defined_engine = "utf8bt";
  choices[2].defined_engine = "name = [x]\n\\";
  for (const RememberedSettings& choice : choices) {
    write(file, settings_file_bytes(choice));
    const LoadedSettings loaded = load_remembered_settings(file, 6);
    EXPECT_EQ(loaded.problem, "");
    EXPECT_EQ(loaded.settings, choice);
  }
}

// A value that cannot be used keeps its default, the others still count; the
// log gets one line for the whole file.
TEST_F(RememberedFilesTest, SettingsValuesThatCannotBeUsedKeepTheirDefaults) {
  const LoadedSettings loaded = parse_remembered_settings(
      "[search]\nengine = 7\nhistory = maybe\n[filter]\nwords = 1080p\nunique = on\n"
      "colour = red\nmin_size = \\z\n[broken\nvalid_only = on\n",
      6, "s.ini");
  RememberedSettings expected;
  expected.filter_words = "1080p";
  expected.unique = true;
  EXPECT_EQ(loaded.settings, expected);
  EXPECT_EQ(loaded.problem,
            "s.ini: line 2: [search] engine = 7 names no engine (left at its default), "
            "and 5 more such line(s)");

  // A negative value, trailing junk, an empty value and a number too large to fit all leave engine
  // at 0 and report a problem.
  for (const char* engine : {"-1", "2x", "", "99999999999"}) {
    const LoadedSettings bad =
        parse_remembered_settings(std::string("[search]\nengine = ") + engine + "\n", 6, "s");
    EXPECT_EQ(bad.settings.engine, 0) << engine;
    EXPECT_NE(bad.problem, "") << engine;
  }
}

TEST_F(RememberedFilesTest, FilesLiveInTheUsersDataAndConfigFolders) {
  setenv("XDG_DATA_HOME", "/data", 1);
  setenv("XDG_CONFIG_HOME", "/config", 1);
  EXPECT_EQ(user_history_path(), fs::path("/data/trovix/search_history.txt"));
  EXPECT_EQ(user_settings_path(), fs::path("/config/trovix/settings.ini"));
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  // A relative XDG_DATA_HOME is ignored and the path falls back to HOME/.local/share, the same way
  // the unset XDG_CONFIG_HOME falls back to HOME/.config.
  setenv("XDG_DATA_HOME", "relative", 1);  // ignored, as the base-directory rules say
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(user_history_path(), fs::path("/home/someone/.local/share/trovix/search_history.txt"));
  EXPECT_EQ(user_settings_path(), fs::path("/home/someone/.config/trovix/settings.ini"));
  unsetenv("XDG_DATA_HOME");
  // HOME is set back to the value read at the start of the test.
  setenv("HOME", home.c_str(), 1);
}

}  // namespace
}  // namespace trovix
