/*
 * Turns the GBK text of a cell into a value that rows can be sorted by. date_key tries the
 * calendar forms through absolute_date first, then the relative forms through relative_date, which
 * count back from a caller-supplied now. Both forms come out as wall-clock seconds from
 * days_from_civil, the same reckoning local_now uses, so the two kinds of date order together.
 * Reader is the cursor the date parsers share: it advances only when a read succeeds, so a failed
 * attempt leaves it where it was. number_key strips a scale suffix and checks thousands commas
 * before parsing, and source_count counts the non-blank pieces between separators.
 */
#include "results/sort_keys.h"

#include <charconv>
#include <ctime>
#include <string>
#include <vector>

#include "web/codec.h"
#include "web/gbk_scan.h"
#include "web/text_ops.h"

namespace trovix {

namespace {

// Seconds in one day; every date is day count × kDay + time of day.
constexpr WallSeconds kDay = 86400;

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, so the leap day falls last and the month offsets fit one
  // formula. As a check, 1970-01-01 gives y 1969, era 4, yoe 369, doy 306 and doe 135080, and 4 ×
  // 146097 + 135080 − 719468 = 0.
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// month must lie in 1..12, because kDays is indexed unchecked; absolute_date tests the range
// before calling.
unsigned days_in_month(int year, unsigned month) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Reads what the text at `at` holds, moving past it on success.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}
  bool done() const { return at_ == text_.size(); }
  // 1 to `most` digits.
  std::optional<int> digits(std::size_t most) {
    std::size_t end = at_;
    while (end < text_.size() && end - at_ < most && text_[end] >= '0' && text_[end] <= '9') ++end;
    // A digit just past the limit fails the read instead of splitting the number, so digits(4)
    // rejects "20245". The cursor does not move on failure.
    if (end == at_ || (end < text_.size() && text_[end] >= '0' && text_[end] <= '9'))
      return std::nullopt;
    int value = 0;
    std::from_chars(text_.data() + at_, text_.data() + end, value);
    at_ = end;
    return value;
  }
  bool literal(std::string_view what) {
    if (!text_.substr(at_).starts_with(what)) return false;
    at_ += what.size();
    return true;
  }
  // Skips ASCII spaces only.
  void blanks() {
    while (at_ < text_.size() && text_[at_] == ' ') ++at_;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// "HH:MM" or "HH:MM:SS" to the end of the text, in seconds; an empty rest is 0.
std::optional<WallSeconds> time_of_day(Reader& in) {
  // Nothing left means midnight. Otherwise the whole rest must be the time, so "9:05" gives 9 ×
  // 3600 + 5 × 60 = 32700.
  if (in.done()) return 0;
  const std::optional<int> hours = in.digits(2);
  if (!hours || !in.literal(":")) return std::nullopt;
  const std::optional<int> minutes = in.digits(2);
  if (!minutes) return std::nullopt;
  int seconds = 0;
  if (in.literal(":")) {
    const std::optional<int> read = in.digits(2);
    if (!read) return std::nullopt;
    seconds = *read;
  }
  if (!in.done() || *hours > 23 || *minutes > 59 || seconds > 59) return std::nullopt;
  return *hours * WallSeconds{3600} + *minutes * 60 + seconds;
}

std::optional<WallSeconds> absolute_date(std::string_view text) {
  static const std::string year_mark = gbk("年");
  static const std::string month_mark = gbk("月");
  static const std::string day_mark = gbk("日");
  Reader in(text);
  const std::optional<int> year = in.digits(4);
  if (!year || *year < 1000) return std::nullopt;
  std::optional<int> month;
  std::optional<int> day;
  if (in.literal(year_mark)) {
    month = in.digits(2);
    if (!month || !in.literal(month_mark)) return std::nullopt;
    day = in.digits(2);
    if (!day) return std::nullopt;
    // The day mark after the day is optional.
    in.literal(day_mark);
  } else {
    std::string_view separator;
    for (const std::string_view candidate : {"-", "/", "."})
      if (in.literal(candidate)) separator = candidate;
    if (separator.empty()) return std::nullopt;
    month = in.digits(2);
    // The month must be followed by the same separator as the year, so "2024-05/17" is no date.
    if (!month || !in.literal(separator)) return std::nullopt;
    day = in.digits(2);
    if (!day) return std::nullopt;
  }
  if (*month < 1 || *month > 12 || *day < 1 ||
      static_cast<unsigned>(*day) > days_in_month(*year, static_cast<unsigned>(*month)))
    return std::nullopt;
  // Text after the date must start with "T" or a space, and any number of spaces may follow the
  // space. For example, "2024-05-17 12:34" adds 45240 seconds to that day's midnight.
  if (!in.done()) {
    if (in.literal("T")) {
      if (in.done()) return std::nullopt;  // a "T" promises a time
    } else {
      if (!in.literal(" ")) return std::nullopt;
      in.blanks();
    }
  }
  const std::optional<WallSeconds> time = time_of_day(in);
  if (!time) return std::nullopt;
  return days_from_civil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day)) * kDay +
         *time;
}

std::optional<WallSeconds> relative_date(std::string_view text, WallSeconds now) {
  static const std::string just_now = gbk("刚刚");
  static const std::string ago = gbk("前");
  if (text == just_now) return now;

  // "今天 12:30", "昨天", "前天": a day counted back, at its time or its start.
  static const std::vector<std::pair<std::string, int>> days_back{
      {gbk("今天"), 0}, {gbk("昨天"), 1}, {gbk("前天"), 2}};
  // The day words are checked before the "N<unit>前" form, and what follows a day word must be
  // blanks and an optional time.
  for (const auto& [word, back] : days_back) {
    if (!text.starts_with(word)) continue;
    Reader in(text.substr(word.size()));
    in.blanks();
    const std::optional<WallSeconds> time = time_of_day(in);
    if (!time) return std::nullopt;
    // The double modulo floors toward earlier days even before 1970. For example, now = -3600
    // gives a midnight of -86400, not 0.
    const WallSeconds midnight = now - ((now % kDay) + kDay) % kDay;
    return midnight - back * kDay + *time;
  }

  // "N<unit>前".
  if (!text.ends_with(ago)) return std::nullopt;
  text.remove_suffix(ago.size());
  Reader in(text);
  // At most 6 digits, so count × 365 days still fits in WallSeconds.
  const std::optional<int> count = in.digits(6);
  if (!count) return std::nullopt;
  in.blanks();
  static const std::vector<std::pair<std::string, WallSeconds>> units{
      {gbk("秒"), 1},          {gbk("秒钟"), 1},         {gbk("分钟"), 60},
      {gbk("分"), 60},         {gbk("小时"), 3600},      {gbk("个小时"), 3600},
      {gbk("天"), kDay},       {gbk("日"), kDay},        {gbk("周"), 7 * kDay},
      {gbk("星期"), 7 * kDay}, {gbk("个月"), 30 * kDay}, {gbk("月"), 30 * kDay},
      {gbk("年"), 365 * kDay}};
  for (const auto& [unit, seconds] : units) {
    // Each unit is tried on a copy of the cursor, so a failed unit leaves the cursor in place for
    // the next one. Because the unit must end the text, "秒" cannot wrongly match "秒钟". For
    // example, "3天前" gives now − 259200.
    Reader rest = in;
    if (rest.literal(unit) && rest.done()) return now - *count * seconds;
  }
  return std::nullopt;
}

}  // namespace

WallSeconds local_now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // The POSIX localtime_r call converts to local time without a zone. The result is local
  // wall-clock time, matching dates that sites write without one.
  localtime_r(&now, &local);
  return days_from_civil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                         static_cast<unsigned>(local.tm_mday)) *
             kDay +
         local.tm_hour * WallSeconds{3600} + local.tm_min * 60 + local.tm_sec;
}

std::optional<double> date_key(std::string_view text, WallSeconds now) {
  const std::string trimmed = trim_text(text);
  std::optional<WallSeconds> seconds = absolute_date(trimmed);
  if (!seconds) seconds = relative_date(trimmed, now);
  if (!seconds) return std::nullopt;
  return static_cast<double>(*seconds);
}

std::optional<double> number_key(std::string_view text) {
  std::string trimmed = trim_text(text);
  static const std::vector<std::pair<std::string, double>> scales{
      {gbk("万"), 1e4}, {gbk("亿"), 1e8}, {"k", 1e3}, {"K", 1e3}};
  double scale = 1;
  for (const auto& [suffix, factor] : scales) {
    // The suffix is stripped only when something precedes it, and at most one suffix is stripped,
    // so "1.2万" gives 12000.
    if (trimmed.size() > suffix.size() && trimmed.ends_with(suffix)) {
      trimmed.resize(trimmed.size() - suffix.size());
      scale = factor;
      break;
    }
  }
  // Thousands commas stand between groups of three digits only.
  std::string plain;
  std::size_t since_comma = 0;
  bool comma_seen = false;
  bool fraction = false;
  for (const char c : trimmed) {
    if (c == ',' && !fraction) {
      // Once a comma has been seen, each group after it must hold exactly three digits. For
      // example, "1,234,567" passes and "12,34" fails. After the decimal point a comma is kept in
      // the text and then stops from_chars.
      if (plain.empty() || (comma_seen && since_comma != 3)) return std::nullopt;
      comma_seen = true;
      since_comma = 0;
      continue;
    }
    if (c == '.') fraction = true;
    if (!fraction) ++since_comma;
    plain += c;
  }
  if (comma_seen && since_comma != 3) return std::nullopt;
  // The text must start with a digit, so ".5", "-5" and "+5" are no number. The fixed format also
  // rules out exponents.
  if (plain.empty() || plain.front() < '0' || plain.front() > '9') return std::nullopt;
  double number = 0;
  const auto [end, error] =
      std::from_chars(plain.data(), plain.data() + plain.size(), number, std::chars_format::fixed);
  if (error != std::errc() || end != plain.data() + plain.size()) return std::nullopt;
  return number * scale;
}

int source_count(std::string_view text) {
  static const std::vector<std::string> separators{gbk("、"), gbk("，"), gbk("；"), ",",
                                                   ";",       "|",       "/"};
  int count = 0;
  std::size_t piece = 0;
  auto close_piece = [&](std::size_t end) {
    if (!trim_text(text.substr(piece, end - piece)).empty()) ++count;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    bool split = false;
    for (const std::string& separator : separators) {
      if (text.substr(i).starts_with(separator)) {
        close_piece(i);
        i += separator.size();
        piece = i;
        split = true;
        break;
      }
    }
    // The text advances a whole character at a time, so separators are matched only at character
    // starts. A separator byte that is the second half of a two-byte character therefore never
    // splits.
    if (!split) i += scan::character_size(text, i);
  }
  // Pieces that are empty or all blank are not counted, so "a、b,,c" names 3 sources and an empty
  // cell names none.
  close_piece(text.size());
  return count;
}

}  // namespace trovix
