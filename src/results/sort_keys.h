// What a cell is worth when rows are ordered by a column other than the
// title: a date, a size, a number or a count of sources, read from the GBK
// text the site wrote. Empty where the text says none of these; such rows
// sort after every readable one.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace trovix {

// Seconds of wall-clock time (no time zone) since 1970-01-01 00:00.
using WallSeconds = std::int64_t;

// The local wall-clock time now, in the same reckoning as date_key.
WallSeconds local_now();

// A date as the sites write it, in seconds:
//   "2024-05-17", "2024/5/17", "2024.05.17", "2024年5月17日", each optionally
//   followed by a time "12:34" or "12:34:56" (after a blank or a "T");
//   "刚刚", "N秒前", "N分钟前", "N小时前", "N天前", "N周前", "N个月前", "N年前"
//   (a month 30 days, a year 365), counted back from `now`;
//   "今天", "昨天", "前天", optionally with a time, on now's calendar day.
// Blanks around the text are ignored; anything else is no date.
std::optional<double> date_key(std::string_view text, WallSeconds now);

// A number as a popularity or a row number is written: digits, optionally
// with thousands commas and a fraction, optionally followed by "万", "亿" or
// "k"/"K". Blanks around it are ignored.
std::optional<double> number_key(std::string_view text);

// How many sources a cell names: the non-blank pieces between "、", "，",
// ",", ";", "；", "|" and "/" (an empty cell names none).
int source_count(std::string_view text);

}  // namespace trovix
