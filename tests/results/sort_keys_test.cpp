// Reading dates, numbers and source lists out of the cells the sites write:
// the shapes that read, and the near misses that must not.
#include "results/sort_keys.h"

#include <gtest/gtest.h>

#include "web/codec.h"

namespace trovix {
namespace {

constexpr double kDay = 86400;
// 2024-05-17 (19860 days after 1970-01-01) at 15:30:00.
constexpr WallSeconds kNow = 19860 * 86400 + 15 * 3600 + 30 * 60;

// Keys are seconds since 1970-01-01. A plain date gives midnight of that day. Phrases such as
// "5分钟前" count back from kNow. Day words such as 今天 or 前天 give midnight of a day, without kNow's
// 15:30. A month counts as 60/2 = 30 days and a year as 365. The leap-day key is may17 minus
// 31+30+17 = 78 days. An impossible date, hour 25, a missing minute, trailing text or a five-digit
// year gives no key.
TEST(DateKey, ReadsTheShapesSitesWrite) {
  const double may17 = 19860 * kDay;
  struct Case {
    std::string text;
    std::optional<double> key;
  };
  const Case cases[] = {
      {"2024-05-17", may17},
      {"  2024-05-17 ", may17},
      {"2024/5/17", may17},
      {"2024.05.17", may17},
      {gbk("2024年5月17日"), may17},
      {gbk("2024年05月17"), may17},
      {"2024-05-17 08:09", may17 + 8 * 3600 + 9 * 60},
      {"2024-05-17T08:09:10", may17 + 8 * 3600 + 9 * 60 + 10},
      {"2024-05-17  23:59:59", may17 + kDay - 1},
      {"1970-01-01", 0},
      {"2024-02-29", may17 - (31 + 30 + 17) * kDay},  // leap day
      {gbk("刚刚"), kNow},
      {gbk("5分钟前"), kNow - 300},
      {gbk("3 小时前"), kNow - 3 * 3600},
      {gbk("2天前"), kNow - 2 * kDay},
      {gbk("1周前"), kNow - 7 * kDay},
      {gbk("2个月前"), kNow - 60 * kDay},
      {gbk("1年前"), kNow - 365 * kDay},
      {gbk("今天"), may17},
      {gbk("昨天 12:00"), may17 - kDay + 12 * 3600},
      {gbk("前天"), may17 - 2 * kDay},
      // None of these is a date.
      {"", std::nullopt},
      {gbk("未知"), std::nullopt},
      {"2023-02-29", std::nullopt},
      {"2024-13-01", std::nullopt},
      {"2024-05-00", std::nullopt},
      {"2024-05/17", std::nullopt},
      {"24-05-17", std::nullopt},
      {"2024-05-17 25:00", std::nullopt},
      {"2024-05-17 08", std::nullopt},
      {"2024-05-17x", std::nullopt},
      {"2024-05-17T", std::nullopt},
      {"20240-05-17", std::nullopt},
      {gbk("天前"), std::nullopt},
      {gbk("3光年前"), std::nullopt},
      {"05-17", std::nullopt},
  };
  // The test strings are GBK, so each failure message shows the text converted to UTF-8.
  for (const Case& c : cases) EXPECT_EQ(date_key(c.text, kNow), c.key) << gbk_to_utf8(c.text);
}

// Commas must group exactly three digits, so "12,3456" and "1,23" give no key. 万 multiplies by
// 10^4 and 亿 by 10^8, so "1.2万" is 12000. A minus sign or trailing words give no key.
TEST(NumberKey, ReadsPlainGroupedAndScaledNumbers) {
  struct Case {
    std::string text;
    std::optional<double> key;
  };
  const Case cases[] = {
      {"0", 0},
      {" 8128 ", 8128},
      {"12,345", 12345},
      {"1,234,567.5", 1234567.5},
      {"3.5", 3.5},
      {gbk("1.2万"), 12000},
      {gbk("3亿"), 3e8},
      {"2k", 2000},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"-3", std::nullopt},
      {"1,23", std::nullopt},
      {"12,3456", std::nullopt},
      {",123", std::nullopt},
      {"1.2.3", std::nullopt},
      {gbk("万"), std::nullopt},
      {"12 apples", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(number_key(c.text), c.key) << gbk_to_utf8(c.text);
}

// Names are split on ASCII and full-width separators, and empty pieces add nothing. In the 珅 case,
// its second byte 0x7C is not taken as '|', so the cell still counts as one name.
TEST(SourceCount, CountsTheNamesWhateverTheSeparator) {
  struct Case {
    std::string text;
    int count;
  };
  const Case cases[] = {
      {"", 0},
      {"  ", 0},
      {gbk("种子引擎1"), 1},
      {gbk("种子引擎1、种子引擎3"), 2},
      {gbk("种子引擎1 / 种子引擎3 / 网盘引擎2"), 3},
      {gbk("种子引擎1,种子引擎2, 种子引擎4"), 3},
      {gbk("种子引擎1，种子引擎2；种子引擎4|种子引擎5/x"), 5},
      {gbk("种子引擎1、、种子引擎2、"), 2},  // empty pieces name nobody
      // 0x7C ('|') is also the second byte of some two-byte characters: "珅" is 0xAB 0x7C.
      {gbk("珅"), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(source_count(c.text), c.count) << gbk_to_utf8(c.text);
}

}  // namespace
}  // namespace trovix
