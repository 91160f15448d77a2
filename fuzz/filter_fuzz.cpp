// The filter's reading of what the user types, over arbitrary bytes: the
// words and the sizes, as GBK and as typed UTF-8. Every word it reads is
// found in a title made of it, and in any title exactly where the character
// scan finds it; a size it reads, printed in any unit and spelling, reads back
// as the same number.
#include <fuzzer/FuzzedDataProvider.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "results/result_filter.h"
#include "search/results_list.h"
#include "web/gbk_scan.h"

namespace {

// Whether a filter of the one word shows a row with this title.
bool shows(const std::string& word, const std::string& title) {
  trovix::MemoryResultsList list;
  list.insert_column(0, "ID", 10);
  list.insert_column(1, "title", 10);
  list.append_row({"1", title});
  trovix::CompiledFilter filter;
  filter.required = {word};
  return trovix::shown_rows(list, filter, {.title = 1}).size() == 1;
}

// `bytes` written as a size: a number the shortest way that reads back, in
// one of the units and spellings the sites use, blanks around and between.
std::string printed_size(double bytes, unsigned unit_choice, unsigned blank_choice) {
  static constexpr struct {
    const char* name;
    int power;
  } kUnits[] = {{"", 0},  {"B", 0},  {"kb", 1}, {"K", 1},  {"MiB", 2},
                {"m", 2}, {"GB", 3}, {"g", 3},  {"TB", 4}, {"tib", 4}};
  static constexpr const char* kBlanks[] = {"", " ", "\xA1\xA1", "\t"};
  auto unit = kUnits[unit_choice % std::size(kUnits)];
  double number = std::ldexp(bytes, -10 * unit.power);
  // A unit that would cut bits off a tiny number writes it in bytes instead.
  if (number != 0 && (!std::isnormal(number) || std::ldexp(number, 10 * unit.power) != bytes)) {
    unit = kUnits[1];
    number = bytes;
  }
  char digits[512];
  const auto [end, error] =
      std::to_chars(digits, digits + sizeof digits, number, std::chars_format::fixed);
  FUZZ_CHECK(error == std::errc());
  const std::string blank = kBlanks[blank_choice % std::size(kBlanks)];
  return blank + std::string(digits, end) + blank + unit.name + blank;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const unsigned unit_choice = input.ConsumeIntegral<std::uint8_t>();
  const unsigned blank_choice = input.ConsumeIntegral<std::uint8_t>();
  const std::string words_text = input.ConsumeRandomLengthString(300);
  const std::string title = input.ConsumeRandomLengthString(600);
  const std::string size_text = input.ConsumeRemainingBytesAsString();

  // The words as GBK.
  const trovix::FilterWords words = trovix::parse_filter_words(words_text);
  std::vector<std::string> all = words.required;
  all.insert(all.end(), words.excluded.begin(), words.excluded.end());
  for (const std::string& word : all) {
    FUZZ_CHECK(!word.empty() && word.size() <= words_text.size());
    FUZZ_CHECK(shows(word, word));
    FUZZ_CHECK(shows(word, "[" + word + "]"));
    FUZZ_CHECK(shows(word, title) ==
               (trovix::scan::find_at_character(title, word, 0, true) != trovix::scan::kNone));
  }

  // The same bytes typed into the page's boxes or given to the command line.
  const trovix::CompiledFilter typed = trovix::read_filter(
      {.words = words_text, .min_size = size_text, .max_size = title.substr(0, 40)});
  for (const std::string& word : typed.required) FUZZ_CHECK(shows(word, word));

  // Sizes.
  for (const std::string* text : {&size_text, &title, &words_text}) {
    const std::optional<double> bytes = trovix::parse_size(*text);
    if (!bytes) continue;
    FUZZ_CHECK(std::isfinite(*bytes) && *bytes >= 0);
    const std::string printed = printed_size(*bytes, unit_choice, blank_choice);
    const std::optional<double> again = trovix::parse_size(printed);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == *bytes);
  }
  return 0;
}
