// The secondary filter: word parsing and matching on GBK titles, the hints
// for input it cannot use, sizes, info-hashes, and which rows a list shows.
#include "results/result_filter.h"

#include <gtest/gtest.h>

#include "search/engine_list.h"
#include "search/engines/engines.h"
#include "web/codec.h"

namespace trovix {
namespace {

using Problems = std::vector<FilterProblem>;

// Empties `list` and gives it the engine's columns, as the engine lays them out.
void lay_out(ResultsList& list, const EngineRow& engine) {
  list.delete_all_rows();
  while (list.column_count() > 0) list.delete_column(list.column_count() - 1);
  for (int c = 0; c < engine.column_count(); ++c)
    list.insert_column(c, gbk(engine.columns[static_cast<std::size_t>(c)].title), 10);
}

bool keeps(std::string_view words, std::string_view title) {
  MemoryResultsList list;
  lay_out(list, kTestEngineRow);  // ID and title
  list.append_row({"1", std::string(title)});
  FilterSettings settings;
  settings.words = std::string(words);
  return !shown_rows(list, compile_filter(settings), filter_columns_of(list)).empty();
}

TEST(ResultFilterWords, MatchTitlesByCharacters) {
  struct Case {
    std::string words, title;
    bool kept;
  };
  // 丄 is 81 41 and 乤 is 81 61: their second bytes are "A" and "a".
  const std::string shang = "\x81\x41", zha = "\x81\x61";
  const Case cases[] = {
      {"", "anything", true},
      {"ubuntu iso", "Ubuntu 24.04 desktop ISO", true},
      {"ubuntu iso", "Ubuntu 24.04 desktop img", false},
      {"ubuntu -desktop", "Ubuntu 24.04 Desktop ISO", false},
      {"ubuntu -server", "Ubuntu 24.04 Desktop ISO", true},
      {"\"desktop iso\"", "Ubuntu desktop ISO", true},
      {"\"desktop iso\"", "Ubuntu ISO desktop", false},
      {"-\"desktop iso\"", "Ubuntu desktop iso", false},
      {gbk("权力的游戏 第八季"), gbk("权力的游戏 第八季 1080p"), true},
      {gbk("权力的游戏　-第七季"), gbk("权力的游戏 第七季"), false},  // full-width blank
      {gbk("“第八季 1080p”"), gbk("第八季 1080P"), true},             // curly quotes
      {"a", shang, false},                                            // never on a second byte
      {"A", "x" + shang, false},
      {zha, shang, false},  // second bytes keep their case
      {shang, "abc" + shang, true},
      {"-a", shang, true},
      {"abc",
       "\x80"
       "abc",
       true},  // 0x80, the euro sign, is a character of one byte
      {"\x80", "x\x80", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(gbk_to_utf8(c.words) + " / " + gbk_to_utf8(c.title));
    EXPECT_EQ(keeps(c.words, c.title), c.kept);
  }
}

TEST(ResultFilterWords, InputItCannotUseGivesAHintAndKeepsTheRest) {
  struct Case {
    std::string text;
    std::vector<std::string> required, excluded;
    Problems problems;
  };
  const Case cases[] = {
      {"a \"b c", {"a", "b c"}, {}, {FilterProblem::unbalanced_quote}},
      {"a - b", {"a", "b"}, {}, {FilterProblem::lone_minus}},
      {"- - -", {}, {}, {FilterProblem::lone_minus}},
      {"--x", {}, {"-x"}, {}},
      {"\"\" -\"\" x\"y\"", {"x", "y"}, {}, {}},
      {"ok \x81", {"ok"}, {}, {FilterProblem::invalid_gbk}},
      {"ok \xFF\x41", {"ok"}, {}, {FilterProblem::invalid_gbk}},
      {"\x80\x41", {"\x80\x41"}, {}, {}},  // the euro sign and "A"
      {std::string(10000, 'x'), {}, {}, {FilterProblem::too_long}},
      {std::string(kMaxFilterText, 'x'), {std::string(kMaxFilterText, 'x')}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    const FilterWords words = parse_filter_words(c.text);
    EXPECT_EQ(words.required, c.required);
    EXPECT_EQ(words.excluded, c.excluded);
    EXPECT_EQ(words.problems, c.problems);
  }
  for (const FilterProblem problem : {FilterProblem::too_long, FilterProblem::size_range_reversed})
    EXPECT_FALSE(filter_problem_text(problem).empty());
}

// Typed text (UTF-8, from the page's boxes or the command line) is read one
// way: converted to GBK once, then parsed as GBK.
TEST(ResultFilterInput, TypedTextIsReadOneWay) {
  constexpr double kG = 1024.0 * 1024 * 1024;
  struct Case {
    FilterInput input;
    std::vector<std::string> required;
    std::optional<double> min_bytes;
    Problems problems;
  };
  const Case cases[] = {
      {{.words = "€abc 第八季"},
       {"\x80"
        "abc",
        gbk("第八季")},
       {},
       {}},
      {{.words = "show \U0001F600 -x"}, {}, {}, {FilterProblem::words_not_gbk}},
      {{.words = "\U0001F600 \"open"}, {}, {}, {FilterProblem::words_not_gbk}},
      {{.min_size = "30　GB"}, {}, 30 * kG, {}},  // a full-width blank
      {{.min_size = "　1.5 gb　"}, {}, 1.5 * kG, {}},
      {{.min_size = "３０GB"}, {}, {}, {FilterProblem::min_size_unreadable}},  // full-width digits
      {{.min_size = "1 \U0001F600B"}, {}, {}, {FilterProblem::min_size_unreadable}},
      {{.min_size = " 　"}, {}, {}, {}},  // a blank box sets no bound
      {{.words = "\U0001F600", .max_size = "big"},
       {},
       {},
       {FilterProblem::words_not_gbk, FilterProblem::max_size_unreadable}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.words + " / " + c.input.min_size + " / " + c.input.max_size);
    const CompiledFilter filter = read_filter(c.input);
    EXPECT_EQ(filter.required, c.required);
    EXPECT_EQ(filter.min_bytes, c.min_bytes);
    EXPECT_EQ(filter.problems, c.problems);
  }
  EXPECT_EQ(gbk_to_utf8(filter_problem_text(FilterProblem::words_not_gbk)),
            "关键词含有无法识别的字符，未按关键词筛选");
}

TEST(ResultFilterSizes, ReadEveryUnitAndSpelling) {
  constexpr double kK = 1024, kM = kK * 1024, kG = kM * 1024, kT = kG * 1024;
  struct Case {
    std::string text;
    std::optional<double> bytes;
  };
  const Case cases[] = {
      {"1.5GB", 1.5 * kG},
      {"700 MB", 700 * kM},
      {"0.98 G", 0.98 * kG},
      {"86.2 KB", 86.2 * kK},
      {"2tb", 2 * kT},
      {"3 TiB", 3 * kT},
      {"512 b", 512},
      {"10", 10},
      {" 1.37 gB ", 1.37 * kG},
      {"8k", 8 * kK},
      {gbk("未知"), {}},
      {"", {}},
      {"MB", {}},
      {"1.2.3 MB", {}},
      {"12 XB", {}},
      {"-5 MB", {}},
      {"1 BB", {}},
      {"1" + std::string(305, '0') + " TB", {}},  // past the largest double
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<double> bytes = parse_size(c.text);
    ASSERT_EQ(bytes.has_value(), c.bytes.has_value());
    if (bytes) {
      EXPECT_DOUBLE_EQ(*bytes, *c.bytes);
    }
  }
}

TEST(ResultFilterDuplicates, KeyOnTheInfoHashWhateverItsSpelling) {
  const std::string hash = "c12fe1c06bba254a9dc9f519b335aa7c1367a88a";
  std::string upper = hash;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string base32 = "YEX6DQDLXISUVHOJ6UM3GNNKPQJWPKEK";  // the same 20 bytes
  for (const std::string& link : {
           "magnet:?xt=urn:btih:" + hash,
           "magnet:?xt=urn:btih:" + upper + "&dn=Some%20Name&tr=udp://t.example:80",
           "magnet:?dn=x&tr=http://t.example/a&XT=URN:BTIH:" + hash,
           "magnet:?xt=urn:btih:" + base32 + "&dn=y",
       }) {
    SCOPED_TRACE(link);
    EXPECT_EQ(magnet_info_hash(link), hash);
  }
  for (const std::string& link : {std::string("magnet:?xt=urn:btih:123"),
                                  "magnet:?dn=xt=urn:btih:" + hash, std::string("http://x/")})
    EXPECT_EQ(magnet_info_hash(link), "") << link;

  EXPECT_EQ(duplicate_key("magnet:?xt=urn:btih:" + upper),
            duplicate_key("magnet:?xt=urn:btih:" + hash + "&dn=other"));
  EXPECT_EQ(duplicate_key(" https://pan.example/s/1abc "),
            duplicate_key("https://pan.example/s/1abc"));
  EXPECT_NE(duplicate_key("https://pan.example/s/1abc"),
            duplicate_key("https://pan.example/s/1abd"));
  EXPECT_EQ(duplicate_key("  "), "");
  // B0 A1 is one character, the last A1 a lone lead byte: no blank to trim.
  EXPECT_EQ(duplicate_key("a\xB0\xA1\xA1"), "address:a\xB0\xA1\xA1");
}

// Each engine's columns by their roles, and the engine that laid a list out
// found by its column titles.
TEST(ResultFilterColumns, ComeFromTheEnginesRoles) {
  const struct {
    const EngineRow& engine;
    FilterColumns columns;
  } cases[] = {
      {kEngine1Row, {.title = 1, .size = 3, .link = 5, .state = -1}},
      {kEngine2Row, {.title = 1, .size = 3, .link = 4, .state = -1}},
      {kEngine3Row, {.title = 1, .size = 3, .link = 5, .state = -1}},
      {kEngine4Row, {.title = 1, .size = 3, .link = 5, .state = -1}},
      {kEngine5Row, {.title = 1, .size = -1, .link = 2, .state = 3}},
      {kEngine6Row, {.title = 1, .size = -1, .link = 3, .state = 4}},
      {kTestEngineRow, {.title = 1, .size = -1, .link = -1, .state = -1}},
  };
  ASSERT_EQ(std::size(cases), program_engines().rows().size());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.engine.caption);
    const FilterColumns columns = filter_columns(c.engine);
    EXPECT_EQ(columns.title, c.columns.title);
    EXPECT_EQ(columns.size, c.columns.size);
    EXPECT_EQ(columns.link, c.columns.link);
    EXPECT_EQ(columns.state, c.columns.state);
    // Torrent sites write sizes, cloud-disk sites a share state.
    if (c.engine.offered) {
      EXPECT_EQ(columns.size >= 0, c.engine.kind == EngineKind::torrent);
      EXPECT_EQ(columns.state >= 0, c.engine.kind == EngineKind::cloud_disk);
    }

    MemoryResultsList list;
    lay_out(list, c.engine);
    const FilterColumns found = filter_columns_of(list);
    EXPECT_EQ(found.title, columns.title);
    EXPECT_EQ(found.size, columns.size);
    EXPECT_EQ(found.link, columns.link);
    EXPECT_EQ(found.state, columns.state);
  }
}

// A list no engine of the list laid out has no columns to filter on, however
// familiar its titles: nothing is guessed from a header.
TEST(ResultFilterColumns, AListNoEngineLaidOutHasNone) {
  const auto none = [](const FilterColumns& columns) {
    return columns.title == -1 && columns.size == -1 && columns.link == -1 && columns.state == -1;
  };
  MemoryResultsList list;
  EXPECT_TRUE(none(filter_columns_of(list)));
  // Engine 1's titles with one more column, and with one fewer.
  lay_out(list, kEngine1Row);
  list.insert_column(6, gbk("状态"), 10);
  EXPECT_TRUE(none(filter_columns_of(list)));
  lay_out(list, kEngine1Row);
  list.delete_column(5);
  EXPECT_TRUE(none(filter_columns_of(list)));

  // An engine of the test's own is found in its own list, not the program's.
  EngineRow mine = kEngine5Row;
  mine.services_key = "mine";
  mine.columns[1].title = "名称";
  lay_out(list, mine);
  EXPECT_TRUE(none(filter_columns_of(list)));
  const FilterColumns found = filter_columns_of(list, EngineList({&mine}));
  EXPECT_EQ(found.title, 1);
  EXPECT_EQ(found.link, 2);
  EXPECT_EQ(found.state, 3);
  // And a program engine's list is no one's to a list without that engine.
  lay_out(list, kEngine1Row);
  EXPECT_TRUE(none(filter_columns_of(list, EngineList({&mine}))));
}

// Torrent rows as engine 1 lays them out: ID, title, time, size, heat, link.
class TorrentRows : public ::testing::Test {
 protected:
  void SetUp() override {
    lay_out(list, kEngine1Row);
    const auto magnet = [](char digit, std::string_view rest = {}) {
      return "magnet:?xt=urn:btih:" + std::string(40, digit) + std::string(rest);
    };
    list.append_row({"1", "Show S01E01 720p", "t", "700 MB", "9", magnet('a')});
    list.append_row({"2", "Show S01E01 1080p", "t", "1.5GB", "9", magnet('b')});
    list.append_row({"3", "Show S01E01 copy", "t", gbk("未知"), "9", magnet('A', "&dn=x")});
    list.append_row({"4", "Show S01E02 1080p", "t", "0.98 G", "9", magnet('b')});
    list.append_row({"5", "Other", "t", "4 GB", "9", ""});
    list.append_row({"6", "Other again", "t", "4 GB", "9", ""});
  }
  std::vector<int> shown(const FilterSettings& settings) {
    return shown_rows(list, compile_filter(settings), filter_columns_of(list));
  }
  MemoryResultsList list;
};

TEST_F(TorrentRows, SizeRangeHidesUnreadableSizesOnlyWhenSet) {
  EXPECT_EQ(shown({}), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(shown({.min_size = "800mb"}), (std::vector<int>{1, 3, 4, 5}));
  EXPECT_EQ(shown({.min_size = "800mb", .max_size = "2 GB"}), (std::vector<int>{1, 3}));
  EXPECT_EQ(shown({.max_size = "700 MB"}), (std::vector<int>{0}));

  const FilterSettings reversed{.min_size = "2 GB", .max_size = "1 GB"};
  EXPECT_EQ(shown(reversed), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(compile_filter(reversed).problems, Problems{FilterProblem::size_range_reversed});
  EXPECT_EQ(compile_filter({.min_size = "lots", .max_size = "1 GB"}).problems,
            Problems{FilterProblem::min_size_unreadable});
}

TEST_F(TorrentRows, UniqueKeepsTheFirstOfRowsThatPassTheRest) {
  // Rows 0 and 2 share a hash in two cases; rows 1 and 3 share one; rows
  // without a link are never duplicates.
  EXPECT_EQ(shown({.unique = true}), (std::vector<int>{0, 1, 4, 5}));
  // Once row 1 fails the words, row 3 is the first of its pair.
  EXPECT_EQ(shown({.words = "-720p -S01E01", .unique = true}), (std::vector<int>{3, 4, 5}));
  // Validity needs a state column: torrent rows are all kept.
  EXPECT_EQ(shown({.valid_only = true}).size(), 6u);
}

TEST(ResultFilterRows, ValidOnlyAndSizesOnCloudDiskRows) {
  MemoryResultsList list;
  lay_out(list, kEngine5Row);
  list.append_row({"1", "a", "https://pan.example/s/1", gbk("有效")});
  list.append_row({"2", "b", "https://pan.example/s/2", gbk("无效")});
  list.append_row({"3", "c", "https://pan.example/s/1", gbk(" 有效 ")});
  const FilterColumns columns = filter_columns_of(list);
  EXPECT_EQ(shown_rows(list, compile_filter({.valid_only = true}), columns),
            (std::vector<int>{0, 2}));
  EXPECT_EQ(shown_rows(list, compile_filter({.valid_only = true, .unique = true}), columns),
            (std::vector<int>{0}));
  // No sizes to compare: the range hides nothing and says why.
  const CompiledFilter sized = compile_filter({.min_size = "1 MB"});
  EXPECT_EQ(shown_rows(list, sized, columns).size(), 3u);
  EXPECT_EQ(column_problems(sized, columns), Problems{FilterProblem::no_size_column});

  MemoryResultsList copy;
  copy.insert_column(0, "old", 1);
  copy_rows(list, {2, 0}, copy);
  ASSERT_EQ(copy.column_count(), 4);
  EXPECT_EQ(copy.header_text(3), gbk("状态"));
  ASSERT_EQ(copy.row_count(), 2);
  EXPECT_EQ(copy.cell_text(0, 1), "c");
  EXPECT_EQ(copy.cell_text(1, 0), "1");
}

}  // namespace
}  // namespace trovix
