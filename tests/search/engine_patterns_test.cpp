// The engines' pattern texts: a mistyped byte changes a length, and every
// pattern must compile in the matcher's dialect with the groups the engines
// read.
#include <gtest/gtest.h>

#include <string>

#include "search/engines/engines.h"
#include "web/codec.h"
#include "web/regex_matcher.h"

namespace trovix {
namespace {

// One row per engine pattern: text returns the pattern, gbk_length is its exact size in bytes, and
// groups is how many capture groups the matcher must report.
struct PatternCase {
  const char* name;
  const std::string& (*text)();
  std::size_t gbk_length;
  int groups;
};

class EnginePattern : public testing::TestWithParam<PatternCase> {};

TEST_P(EnginePattern, HasItsExactLength) {
  // A single mistyped or differently encoded byte changes the size, so the length is compared
  // exactly.
  EXPECT_EQ(GetParam().text().size(), GetParam().gbk_length);
}

// A hit as the site writes it: the pattern with every lazy group filled in.
std::string hit(const std::string& pattern, const std::string& tag) {
  // Only this exact lazy group is filled in; every other character of the pattern is copied
  // unchanged.
  static const std::string group = "(.*?)";
  std::string out;
  int number = 0;
  for (std::size_t at = 0; at < pattern.size();) {
    if (pattern.compare(at, group.size(), group) == 0) {
      // Numbering counts groups from the left, so with tag "a" the pattern "<i>(.*?)</i>(.*?)"
      // becomes "<i>a值1</i>a值2".
      out += tag + gbk("值") + std::to_string(++number);
      at += group.size();
    } else {
      out += pattern[at++];
    }
  }
  return out;
}

TEST_P(EnginePattern, FindsEveryHitWithItsGroups) {
  const PatternCase& c = GetParam();
  // The page holds two hits, tagged "a" then "b", on separate CRLF-ended lines, so exactly two
  // matches are expected and their tags tell them apart.
  const std::string page = "<html><head><title>x</title></head>\r\n<body>\r\n" +
                           hit(c.text(), "a") + "\r\n" + hit(c.text(), "b") + "\r\n</body>";
  RegexMatcher matcher;
  ASSERT_TRUE(matcher.match(c.text(), page));
  ASSERT_EQ(matcher.match_count(), 2);
  EXPECT_EQ(matcher.group_count(), c.groups);
  for (int group = 1; group <= c.groups; ++group) {
    const std::string value = gbk("值") + std::to_string(group);
    // Matches are counted from 1 in page order: match 1 is the "a" hit, so its group 2 must read
    // "a值2".
    EXPECT_EQ(matcher.submatch_text(1, group), std::string("a").append(value));
    EXPECT_EQ(matcher.submatch_text(2, group), std::string("b").append(value));
  }
}

// The last argument names each instance after its case, for example
// All/EnginePattern.HasItsExactLength/engine1_result.
INSTANTIATE_TEST_SUITE_P(
    All, EnginePattern,
    testing::Values(PatternCase{"engine1_result", engine1_result_pattern, 286, 7},
                    PatternCase{"engine2_result", engine2_result_pattern, 432, 5},
                    PatternCase{"engine3_link", engine3_link_pattern, 79, 2},
                    PatternCase{"engine3_facts", engine3_facts_pattern, 142, 4},
                    PatternCase{"engine4_facts", engine4_facts_pattern, 382, 4},
                    PatternCase{"engine4_title", engine4_title_pattern, 50, 1},
                    PatternCase{"engine5_result", engine5_result_pattern, 67, 3},
                    PatternCase{"engine6_file", engine6_file_pattern, 59, 2},
                    PatternCase{"engine6_time", engine6_time_pattern, 30, 1}),
    [](const testing::TestParamInfo<PatternCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trovix
