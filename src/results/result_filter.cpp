/*
 * Reads the user's filter boxes and decides which rows of a results list stay visible. read_filter
 * converts the UTF-8 boxes to GBK and drops word text that does not survive the conversion. It
 * then hands off to compile_filter, which splits the words with parse_filter_words, reads both
 * size bounds with parse_size and collects a FilterProblem for each part it leaves unused.
 * filter_columns_of matches the list's headers against the engines to learn where the title, size,
 * link and state columns sit. shown_rows then tests each row against the compiled filter, and
 * copy_rows copies the chosen rows into another list. Text is always walked by
 * scan::character_size, so no split or match starts on the second byte of a two-byte character.
 */
#include "results/result_filter.h"

#include <charconv>
#include <cmath>
#include <unordered_set>

#include "search/merged_results.h"
#include "web/codec.h"
#include "web/gbk_scan.h"
#include "web/text_ops.h"

namespace trovix {

namespace {

// Two-byte characters the filter text treats like their ASCII kin (GBK):
// the full-width blank and the curly quotes an input method types.
constexpr std::string_view kWideBlank = "\xA1\xA1";
constexpr std::string_view kOpenCurly = "\xA1\xB0";
constexpr std::string_view kCloseCurly = "\xA1\xB1";

bool is_ascii_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Size in bytes of the blank at i, 0 when none starts there.
std::size_t blank_at(std::string_view text, std::size_t i) {
  // i must be below text.size(), because text[i] is read unchecked. At the last byte, substr
  // yields one byte, which can never equal the two-byte blank.
  if (is_ascii_blank(text[i])) return 1;
  return text.substr(i, 2) == kWideBlank ? 2 : 0;
}

std::size_t open_quote_at(std::string_view text, std::size_t i) {
  if (text[i] == '"') return 1;
  return text.substr(i, 2) == kOpenCurly ? 2 : 0;
}

// A straight quote both opens and closes. A curly closing quote ends a phrase whichever quote
// opened it, but it never opens one itself.
std::size_t close_quote_at(std::string_view text, std::size_t i) {
  if (text[i] == '"') return 1;
  return text.substr(i, 2) == kCloseCurly ? 2 : 0;
}

// Every byte a character: 0xFF is none, a lead byte needs a second byte.
bool valid_gbk(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) == 0xFF) return false;
    if (!scan::is_lead(text[i])) continue;
    // A lead byte in the last position has no second byte, so the word is broken.
    if (i + 1 >= text.size()) return false;
    // The pre-increment consumes the second byte, so the loop's own increment lands on the next
    // character.
    const auto trail = static_cast<unsigned char>(text[++i]);
    if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return false;
  }
  return true;
}

// Keeps each kind at most once, in first-seen order, so a text with three lone minuses reports
// lone_minus once.
void add_problem(std::vector<FilterProblem>& problems, FilterProblem problem) {
  for (const FilterProblem known : problems)
    if (known == problem) return;
  problems.push_back(problem);
}

std::string_view trim_blanks(std::string_view text) {
  // Walked forwards: from the end, a full-width blank cannot be told from the
  // second half of the character before it.
  std::size_t first = std::string_view::npos;
  // first is the start of the first non-blank character and end is the byte after the last one.
  // For example, "  1 GB" followed by a wide blank gives first 2 and end 6, which is "1 GB". Inner
  // blanks are kept, and text that is empty or all blanks yields an empty view.
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t blank = blank_at(text, i)) {
      i += blank;
      continue;
    }
    if (first == std::string_view::npos) first = i;
    i += scan::character_size(text, i);
    end = i;
  }
  return first == std::string_view::npos ? std::string_view() : text.substr(first, end - first);
}

// The words ready for many titles: each folded once and searched for in
// folded titles, so a title is read a bounded number of times per word
// however long the word and however often its start recurs in the title.
// `folds` is set when a word holds a letter that begins a character: only
// then can a title's letter case change what is found.
std::vector<scan::CharacterFinder> finders_of(const std::vector<std::string>& words, bool& folds) {
  std::vector<scan::CharacterFinder> finders;
  finders.reserve(words.size());
  for (std::string word : words) {
    scan::fold_characters(word);
    // Only the first byte of each character is tested, so a second byte that happens to equal a
    // letter does not set folds. folds is only ever raised, so the caller starts it false and it
    // covers every list passed in.
    for (std::size_t i = 0; i < word.size(); i += scan::character_size(word, i))
      folds = folds || (word[i] >= 'a' && word[i] <= 'z');
    finders.emplace_back(std::move(word));
  }
  return finders;
}

bool contains(std::string_view folded_title, const scan::CharacterFinder& word) {
  return word.find(folded_title) != scan::kNone;
}

// Whether the list's columns are the engine's, title for title (GBK).
bool laid_out_by(const ResultsList& list, const EngineRow& engine) {
  // A different column count rules the engine out before any header is compared. After that, a
  // single differing title is enough.
  if (list.column_count() != engine.column_count()) return false;
  for (int c = 0; c < engine.column_count(); ++c)
    if (list.header_text(c) != gbk(engine.columns[static_cast<std::size_t>(c)].title)) return false;
  return true;
}

}  // namespace

std::string filter_problem_text(FilterProblem problem) {
  switch (problem) {
    case FilterProblem::words_not_gbk:
      return gbk("关键词含有无法识别的字符，未按关键词筛选");
    case FilterProblem::too_long:
      return gbk("关键词太长（最多256字节），未按关键词筛选");
    case FilterProblem::unbalanced_quote:
      return gbk("引号没有配对：最后一个引号之后的内容按一个词筛选");
    case FilterProblem::lone_minus:
      return gbk("单独的“-”已忽略：排除的词要紧跟在“-”后面");
    case FilterProblem::invalid_gbk:
      return gbk("关键词含有无法识别的字符，该词已忽略");
    case FilterProblem::min_size_unreadable:
      return gbk("起始大小无法识别，请写成 700MB、1.5GB 这样");
    case FilterProblem::max_size_unreadable:
      return gbk("结束大小无法识别，请写成 700MB、1.5GB 这样");
    case FilterProblem::size_range_reversed:
      return gbk("结束大小小于起始大小，未按大小筛选");
    case FilterProblem::no_size_column:
      return gbk("当前结果没有文件大小，未按大小筛选");
  }
  // Reached only for a value outside the enumerators, which then gets an empty hint.
  return {};
}

FilterWords parse_filter_words(std::string_view text) {
  FilterWords words;
  // Checked before any scanning, so over-long text yields no words at all and too_long is its only
  // problem.
  if (text.size() > kMaxFilterText) {
    words.problems.push_back(FilterProblem::too_long);
    return words;
  }
  std::size_t i = 0;
  while (i < text.size()) {
    if (const std::size_t blank = blank_at(text, i)) {
      i += blank;
      continue;
    }
    bool exclude = false;
    // A minus counts only at the start of a word. Inside an unquoted word it stays part of the
    // word, since that scan stops only at blanks and opening quotes.
    if (text[i] == '-') {
      exclude = true;
      ++i;
      // A minus at the end or before a blank is dropped, and scanning resumes at the blank. For
      // example, "- foo" makes foo a required word and reports lone_minus.
      if (i >= text.size() || blank_at(text, i) != 0) {
        add_problem(words.problems, FilterProblem::lone_minus);
        continue;
      }
    }
    std::string_view word;
    if (const std::size_t quote = open_quote_at(text, i)) {
      const std::size_t start = i + quote;
      std::size_t end = start;
      std::size_t close = 0;
      // When no closing quote is found, close keeps 0 and end reaches text.size(). The phrase then
      // runs to the end and i stops there, so the text `a "b c` gives a and "b c" plus
      // unbalanced_quote.
      while (end < text.size() && (close = close_quote_at(text, end)) == 0)
        end += scan::character_size(text, end);
      if (end >= text.size()) add_problem(words.problems, FilterProblem::unbalanced_quote);
      word = text.substr(start, end - start);
      i = end + close;
    } else {
      const std::size_t start = i;
      // An opening quote also ends an unquoted word, so `foo"bar"` yields the two words foo and
      // bar.
      while (i < text.size() && blank_at(text, i) == 0 && open_quote_at(text, i) == 0)
        i += scan::character_size(text, i);
      word = text.substr(start, i - start);
    }
    if (word.empty()) continue;  // "" and -"" say nothing
    // Only the broken word is skipped; the words around it still filter.
    if (!valid_gbk(word)) {
      add_problem(words.problems, FilterProblem::invalid_gbk);
      continue;
    }
    (exclude ? words.excluded : words.required).emplace_back(word);
  }
  return words;
}

std::optional<double> parse_size(std::string_view text) {
  text = trim_blanks(text);
  // The run takes dots too, and from_chars must consume all of it. So "1.2.3" and a lone "." are
  // no size.
  std::size_t digits = 0;
  while (digits < text.size() &&
         ((text[digits] >= '0' && text[digits] <= '9') || text[digits] == '.'))
    ++digits;
  if (digits == 0) return std::nullopt;
  double number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + digits, number);
  if (error != std::errc() || end != text.data() + digits) return std::nullopt;

  // After lower-casing, an "ib" spelling loses its "i" and a trailing "b" is dropped unless the
  // unit is "b" itself. For example, "MiB" becomes "mb" and then "m", while "bb" stays two letters
  // and fails.
  std::string unit = to_lower(trim_blanks(text.substr(digits)));
  if (unit.size() == 3 && unit[1] == 'i' && unit[2] == 'b') unit.erase(1, 1);  // "MiB"
  if (unit.size() == 2 && unit[1] == 'b' && unit[0] != 'b') unit.pop_back();   // "MB"
  static constexpr std::string_view kUnits = "bkmgt";
  if (unit.empty()) unit = "b";
  // The unit's index in "bkmgt" is the power of 1024. For example, "1.5 GB" gives power 3, and 1.5
  // × 1073741824 = 1610612736 bytes.
  const std::size_t power = unit.size() == 1 ? kUnits.find(unit[0]) : std::string_view::npos;
  if (power == std::string_view::npos) return std::nullopt;
  for (std::size_t k = 0; k < power; ++k) number *= 1024;
  // A size past the largest number is none: it could never be written back.
  if (!std::isfinite(number)) return std::nullopt;
  return number;
}

std::string magnet_info_hash(std::string_view link) { return info_hash_of(link); }

std::string duplicate_key(std::string_view link) {
  // The "btih:" and "address:" prefixes keep the two kinds of key apart, so an address can never
  // equal a hash key. An empty key means the row is never treated as a duplicate.
  if (std::string hash = magnet_info_hash(link); !hash.empty()) return "btih:" + hash;
  const std::string_view address = trim_blanks(link);
  return address.empty() ? std::string() : "address:" + std::string(address);
}

CompiledFilter compile_filter(const FilterSettings& settings) {
  CompiledFilter filter;
  FilterWords words = parse_filter_words(settings.words);
  filter.required = std::move(words.required);
  filter.excluded = std::move(words.excluded);
  filter.problems = std::move(words.problems);

  // A blank box means no bound and no problem. Text that parse_size cannot read adds the box's
  // problem and also leaves no bound.
  const auto bound = [&](const std::string& text, FilterProblem unreadable) {
    if (trim_blanks(text).empty()) return std::optional<double>();
    std::optional<double> bytes = parse_size(text);
    if (!bytes) filter.problems.push_back(unreadable);
    return bytes;
  };
  filter.min_bytes = bound(settings.min_size, FilterProblem::min_size_unreadable);
  filter.max_bytes = bound(settings.max_size, FilterProblem::max_size_unreadable);
  // Equal bounds are kept. A reversed range drops both bounds, so no size filtering applies at
  // all.
  if (filter.min_bytes && filter.max_bytes && *filter.max_bytes < *filter.min_bytes) {
    filter.problems.push_back(FilterProblem::size_range_reversed);
    filter.min_bytes.reset();
    filter.max_bytes.reset();
  }
  filter.valid_only = settings.valid_only;
  filter.unique = settings.unique;
  return filter;
}

CompiledFilter read_filter(const FilterInput& input) {
  FilterSettings settings{.words = utf8_to_gbk(input.words),
                          .min_size = utf8_to_gbk(input.min_size),
                          .max_size = utf8_to_gbk(input.max_size),
                          .valid_only = input.valid_only,
                          .unique = input.unique};
  // Any character GBK lacks comes back changed, so the round trip differs from the input. The size
  // boxes are not checked this way and are compiled as converted.
  const bool words_not_gbk = gbk_to_utf8(settings.words) != input.words;
  if (words_not_gbk) settings.words.clear();
  CompiledFilter filter = compile_filter(settings);
  // Put first so that the problems stay in the order of the boxes, since the words box comes
  // before the size boxes.
  if (words_not_gbk) filter.problems.insert(filter.problems.begin(), FilterProblem::words_not_gbk);
  return filter;
}

FilterColumns filter_columns(const EngineRow& engine) {
  return {.title = engine.column_of(ColumnRole::title),
          .size = engine.column_of(ColumnRole::size),
          .link = engine.link_column(),
          .state = engine.column_of(ColumnRole::share_state)};
}

FilterColumns filter_columns_of(const ResultsList& list, const EngineList& engines) {
  // The first engine whose headers match wins. The merged layout is tried only after every engine
  // has failed to match.
  for (const EngineRow* engine : engines.rows())
    if (laid_out_by(list, *engine)) return filter_columns(*engine);
  // A search over several engines shows the merged list's columns.
  if (laid_out_by(list, kMergedRow)) return filter_columns(kMergedRow);
  return {};
}

std::vector<FilterProblem> column_problems(const CompiledFilter& filter,
                                           const FilterColumns& columns) {
  std::vector<FilterProblem> problems;
  // Kept apart from compile_filter because it depends on the list, not on the input.
  if ((filter.min_bytes || filter.max_bytes) && columns.size < 0)
    problems.push_back(FilterProblem::no_size_column);
  return problems;
}

std::vector<int> shown_rows(const ResultsList& list, const CompiledFilter& filter,
                            const FilterColumns& columns) {
  const int count = list.row_count();
  std::vector<int> shown;
  shown.reserve(static_cast<std::size_t>(count));
  // Each test is switched off when its setting is absent or the list lacks its column, so such a
  // setting hides nothing.
  const bool words = !filter.required.empty() || !filter.excluded.empty();
  const bool sizes = (filter.min_bytes || filter.max_bytes) && columns.size >= 0;
  const bool validity = filter.valid_only && columns.state >= 0;
  const bool unique = filter.unique && columns.link >= 0;
  static const std::string valid = gbk("有效");
  // Holds only the keys of rows that passed every other test, so a row hidden for another reason
  // never hides a later duplicate.
  std::unordered_set<std::string> seen;
  // The titles are folded only when some word needs folding, which saves a copy-and-fold per row
  // otherwise. Because the words were folded the same way, letters compare without case.
  bool fold_titles = false;
  const std::vector<scan::CharacterFinder> required = finders_of(filter.required, fold_titles);
  const std::vector<scan::CharacterFinder> excluded = finders_of(filter.excluded, fold_titles);

  for (int row = 0; row < count; ++row) {
    if (words) {
      std::string title = list.cell_text(row, columns.title);
      if (fold_titles) scan::fold_characters(title);
      bool keep = true;
      // The required words are tested first and stop at the first miss. The excluded words are
      // tested only while the row is still kept.
      for (const scan::CharacterFinder& word : required)
        if (!(keep = contains(title, word))) break;
      for (std::size_t k = 0; keep && k < excluded.size(); ++k)
        keep = !contains(title, excluded[k]);
      if (!keep) continue;
    }
    if (sizes) {
      // Once any bound is set, a size that cannot be read fails the row.
      const std::optional<double> bytes = parse_size(list.cell_text(row, columns.size));
      if (!bytes || (filter.min_bytes && *bytes < *filter.min_bytes) ||
          (filter.max_bytes && *bytes > *filter.max_bytes))
        continue;
    }
    if (validity && trim_blanks(list.cell_text(row, columns.state)) != valid) continue;
    if (unique) {
      std::string key = duplicate_key(list.cell_text(row, columns.link));
      // Rows with an empty link cell all stay, because an empty key is never inserted into seen.
      if (!key.empty() && !seen.insert(std::move(key)).second) continue;
    }
    shown.push_back(row);
  }
  return shown;
}

void copy_rows(const ResultsList& from, const std::vector<int>& rows, ResultsList& to) {
  while (to.column_count() > 0) to.delete_column(to.column_count() - 1);
  to.delete_all_rows();
  const int columns = from.column_count();
  for (int c = 0; c < columns; ++c) to.insert_column(c, from.header_text(c), from.column_width(c));
  std::vector<std::string> cells(static_cast<std::size_t>(columns));
  for (const int row : rows) {
    for (int c = 0; c < columns; ++c) cells[static_cast<std::size_t>(c)] = from.cell_text(row, c);
    // The item value follows each row, stored at the index append_row returns.
    to.set_item_value(to.append_row(cells), from.item_value(row));
  }
}

}  // namespace trovix
