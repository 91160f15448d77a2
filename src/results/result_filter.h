// The secondary filter: which rows of the results list are shown for the
// words, size range, validity and duplicate settings the user chose. A view
// over the list: it picks rows, never removes or renumbers them. Text is GBK
// bytes, compared character by character (a match never starts on the second
// byte of a two-byte character); ASCII letters compare without case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/engine_list.h"
#include "search/engine_row.h"
#include "search/results_list.h"

namespace trovix {

// What the user typed, each box as it stands, in UTF-8: the page's boxes and
// the command line's options alike.
struct FilterInput {
  std::string words{};
  std::string min_size{};
  std::string max_size{};
  bool valid_only = false;
  bool unique = false;
};

// The same as GBK, as the filter reads it.
struct FilterSettings {
  std::string words{};     // blanks separate words; "-word" excludes; "a phrase" is one word
  std::string min_size{};  // "700 MB", "1.5GB", …; empty: no lower bound
  std::string max_size{};  // empty: no upper bound
  bool valid_only = false;
  bool unique = false;
};

// Why part of the input is left unused (the rest still filters).
enum class FilterProblem {
  words_not_gbk,     // characters GBK lacks: the words are ignored altogether
  too_long,          // the words are ignored altogether
  unbalanced_quote,  // the open phrase runs to the end of the text
  lone_minus,        // a "-" with nothing after it is ignored
  invalid_gbk,       // a word that holds broken GBK bytes is ignored
  min_size_unreadable,
  max_size_unreadable,
  size_range_reversed,  // "to" below "from": no size range applies
  no_size_column,       // the list has no sizes: no size range applies
};

// The hint the page shows for a problem, GBK.
std::string filter_problem_text(FilterProblem problem);

// Longest word text used, in bytes; longer input is ignored with too_long.
inline constexpr std::size_t kMaxFilterText = 256;

// The settings read once, ready to test rows with.
struct CompiledFilter {
  std::vector<std::string> required;  // every one must be in the title
  std::vector<std::string> excluded;  // none may be in the title
  std::optional<double> min_bytes;
  std::optional<double> max_bytes;
  bool valid_only = false;
  bool unique = false;
  std::vector<FilterProblem> problems;  // in the order of the boxes

  // Whether any setting can hide a row.
  bool active() const {
    return !required.empty() || !excluded.empty() || min_bytes || max_bytes || valid_only || unique;
  }
};
CompiledFilter compile_filter(const FilterSettings& settings);

// The one reading of typed input, for the window and the command line: the
// boxes converted to GBK, words that hold characters GBK lacks left unused
// (they would be searched for as "?"), then compiled. A size with such a
// character cannot be read.
CompiledFilter read_filter(const FilterInput& input);

// The words of a filter text (compile_filter's first step).
struct FilterWords {
  std::vector<std::string> required;
  std::vector<std::string> excluded;
  std::vector<FilterProblem> problems;
};
FilterWords parse_filter_words(std::string_view text);

// A size as the sites write it: a number with an optional fraction, blanks
// allowed, then B, K/KB, M/MB, G/GB or T/TB (any case, an "iB" spelling too;
// 1 KB = 1 024 B; no unit means bytes). Empty for anything else ("未知"), a
// size too large for a double included.
std::optional<double> parse_size(std::string_view text);

// The 40 lower-case hex digits of a magnet link's BitTorrent info-hash (hex
// in any case or 32 base32 characters), wherever "xt=urn:btih:" stands among
// its parameters; empty when there is none.
std::string magnet_info_hash(std::string_view link);

// What makes two rows the same: the info-hash of a magnet link, otherwise the
// trimmed address itself (a share address, a detail page); empty when the
// cell is empty.
std::string duplicate_key(std::string_view link);

// Where a column set keeps what the filter reads; -1 for what it lacks.
struct FilterColumns {
  int title = -1;
  int size = -1;
  int link = -1;
  int state = -1;
};

// The columns of an engine, by their roles: the title, the size, the link
// (the engine's link column) and the share state.
FilterColumns filter_columns(const EngineRow& engine);

// The columns of whatever filled the list: the engine of `engines` whose
// column titles the list carries; none (all -1) for a list no engine laid out.
FilterColumns filter_columns_of(const ResultsList& list,
                                const EngineList& engines = program_engines());

// Problems that come from the list rather than the input (a size range over a
// list without sizes).
std::vector<FilterProblem> column_problems(const CompiledFilter& filter,
                                           const FilterColumns& columns);

// The rows shown, ascending, out of rows [0, row_count()). A row stays when
// its title holds every required word and no excluded one, its size lies in
// the range (an unreadable size fails any range), its state is "有效" with
// valid_only, and, with unique, no earlier row that passed the rest has its
// duplicate key. Settings the columns cannot serve (validity without a state
// column, a range without sizes, duplicates without links) hide nothing.
// Reads each cell once; call inside run_atomically for a consistent picture.
std::vector<int> shown_rows(const ResultsList& list, const CompiledFilter& filter,
                            const FilterColumns& columns);

// Copies the columns of `from` and the given rows' cell texts and item values
// into `to` (emptied first): the rows an export or the command line writes.
void copy_rows(const ResultsList& from, const std::vector<int>& rows, ResultsList& to);

}  // namespace trovix
