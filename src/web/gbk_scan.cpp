#include "web/gbk_scan.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace trovix::scan {
namespace {

// Whether offset q begins a character, given that `base` does and base <= q.
// Only the run of lead bytes right before q matters: the byte before that run
// is a one-byte character or a second byte, so the run begins a character and
// q does exactly when the run has even length. The callers move `base` past
// every q they test, so the look-back stays linear over a whole search.
bool starts_character(std::string_view text, std::size_t base, std::size_t q) {
  std::size_t j = q;
  while (j > base && is_lead(text[j - 1])) --j;
  return ((q - j) & 1U) == 0;
}

std::size_t find_exact(std::string_view text, std::string_view needle, std::size_t from) {
  std::size_t cursor = from;
  while (cursor < text.size()) {
    const void* hit =
        memmem(text.data() + cursor, text.size() - cursor, needle.data(), needle.size());
    if (hit == nullptr) return kNone;
    const auto q = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
    if (starts_character(text, cursor, q)) return q;
    cursor = q + 1;  // q is a second byte, so q + 1 begins a character
  }
  return kNone;
}

bool rest_matches_folded(const char* at, std::string_view needle) {
  bool trail = is_lead(needle[0]);
  for (std::size_t i = 1; i < needle.size(); ++i) {
    const char s = needle[i];
    if (trail ? at[i] != s : fold(at[i]) != fold(s)) return false;
    trail = !trail && is_lead(s);
  }
  return true;
}

std::size_t find_folded(std::string_view text, std::string_view needle, std::size_t from) {
  const std::size_t last = text.size() - needle.size();  // callers ensure needle fits
  const char lower = fold(needle[0]);
  const char upper = lower >= 'a' && lower <= 'z' ? static_cast<char>(lower - ('a' - 'A')) : lower;
  // Next offsets of either spelling of the first byte, refreshed only once the
  // cursor has passed them, so each byte is looked at a bounded number of times.
  const auto next_of = [&](char c, std::size_t cursor) -> std::size_t {
    const void* hit = std::memchr(text.data() + cursor, c, last + 1 - cursor);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data()) : kNone;
  };
  std::size_t cursor = from;
  std::size_t base = from;
  std::size_t next_lower = next_of(lower, cursor);
  std::size_t next_upper = upper == lower ? kNone : next_of(upper, cursor);
  while (cursor <= last) {
    if (next_lower < cursor) next_lower = next_of(lower, cursor);
    if (next_upper < cursor) next_upper = next_of(upper, cursor);
    const std::size_t q = next_lower < next_upper ? next_lower : next_upper;
    if (q == kNone) return kNone;
    if (rest_matches_folded(text.data() + q, needle)) {
      if (starts_character(text, base, q)) return q;
      base = q + 1;
    }
    cursor = q + 1;
  }
  return kNone;
}

// Where the maximal suffix of `x` starts, for the byte order or its reverse,
// and that suffix's period.
struct MaximalSuffix {
  std::size_t start;
  std::size_t period;
};

MaximalSuffix maximal_suffix(std::string_view x, bool reverse) {
  const auto* b = reinterpret_cast<const unsigned char*>(x.data());
  std::size_t best = static_cast<std::size_t>(-1);  // the suffix starts at best + 1
  std::size_t j = 0;
  std::size_t k = 1;
  std::size_t period = 1;
  while (j + k < x.size()) {
    const unsigned char next = b[j + k];
    const unsigned char known = b[best + k];  // best + 1 + (k - 1), wrapping from -1
    if (next == known) {
      if (k == period) {
        j += period;
        k = 1;
      } else {
        ++k;
      }
    } else if ((next < known) != reverse) {
      // A smaller suffix: the period so far is everything since best.
      j += k;
      k = 1;
      period = j - best;
    } else {
      // A greater suffix starts at j.
      best = j++;
      k = period = 1;
    }
  }
  return {best + 1, period};
}

// Roughly how often a byte recurs in titles and pages, 0 to 3: blanks and
// separators most, then digits and first bytes (few make up most Chinese
// text), then lower-case letters; second bytes spread over the whole range.
int commonness(char c, bool second_byte) {
  if (c == ' ' || c == '.' || c == '-' || c == '_') return 3;
  if (second_byte) return 0;
  if (is_lead(c) || (c >= '0' && c <= '9')) return 2;
  return c >= 'a' && c <= 'z' ? 1 : 0;
}

}  // namespace

void fold_characters(std::string& text) {
  // A capital begins a character exactly when the run of lead bytes right
  // before it has even length (see starts_character), so only capitals need a
  // look back, and each run is looked back over once, by the capital ending it.
  char* p = text.data();
  const std::size_t n = text.size();
  const auto fold_at = [p](std::size_t q) {
    std::size_t k = q;
    while (k > 0 && is_lead(p[k - 1])) --k;
    if (((q - k) & 1U) == 0) p[q] = static_cast<char>(p[q] + ('a' - 'A'));
  };
  static_assert(std::endian::native == std::endian::little, "the first byte is the lowest");
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    // The capitals among eight bytes at once: no byte carries into the next,
    // as the high bits are cleared first and put back as a mask.
    std::uint64_t word;
    std::memcpy(&word, p + i, 8);
    const std::uint64_t low = word & ~kHigh;
    const std::uint64_t past_z = low + kOnes * (0x7F - 'Z');  // high bit: above 'Z'
    const std::uint64_t from_a = low + kOnes * (0x80 - 'A');  // high bit: 'A' or above
    std::uint64_t capitals = from_a & ~past_z & ~word & kHigh;
    if (capitals == 0) continue;
    if ((word & kHigh) == 0) {
      // No lead byte among them: every byte after the first begins a character.
      const bool first = (capitals & 0x80U) != 0;
      word |= (capitals & ~std::uint64_t{0x80}) >> 2;  // 0x20 on each capital
      std::memcpy(p + i, &word, 8);
      if (first) fold_at(i);
      continue;
    }
    for (; capitals != 0; capitals &= capitals - 1)
      fold_at(i + static_cast<std::size_t>(std::countr_zero(capitals)) / 8);
  }
  for (; i < n; ++i)
    if (p[i] >= 'A' && p[i] <= 'Z') fold_at(i);
}

CharacterFinder::CharacterFinder(std::string needle) : needle_(std::move(needle)) {
  const std::size_t m = needle_.size();
  if (m == 0) return;
  // The critical factorisation: the later of the two maximal suffixes.
  const MaximalSuffix forward = maximal_suffix(needle_, false);
  const MaximalSuffix backward = maximal_suffix(needle_, true);
  const MaximalSuffix& cut = forward.start >= backward.start ? forward : backward;
  critical_ = cut.start;
  periodic_ = cut.period <= m - critical_ &&
              std::memcmp(needle_.data(), needle_.data() + cut.period, critical_) == 0;
  // Without a period of the whole needle, no two occurrences are closer than this.
  period_ = periodic_ ? cut.period : std::max(critical_, m - critical_) + 1;
  // The anchor: the byte least likely to recur in the texts, the latest of
  // equals (as a title's words end in their less usual letters).
  int best = 4;
  bool second = false;
  for (std::size_t i = 0; i < m; ++i) {
    const int score = commonness(needle_[i], second);
    if (score <= best) {
      best = score;
      anchor_ = i;
    }
    second = !second && is_lead(needle_[i]);
  }
}

std::size_t CharacterFinder::find(std::string_view text) const {
  const std::size_t m = needle_.size();
  if (m == 0 || m > text.size()) return kNone;
  const auto* x = reinterpret_cast<const unsigned char*>(needle_.data());
  const auto* y = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t last = text.size() - m;
  std::size_t base = 0;    // a character start at or before every window still to come
  std::size_t memory = 0;  // the needle's first bytes known to match at j (periodic needles)
  std::size_t j = 0;
  while (j <= last) {
    if (memory == 0) {
      // No window matches whose byte under the anchor differs: go straight to
      // the next one where it agrees. The byte scans never overlap, as the
      // windows only move forwards.
      const void* hit = std::memchr(y + j + anchor_, x[anchor_], last - j + 1);
      if (hit == nullptr) return kNone;
      j = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - y) - anchor_;
    }
    // The right half, left to right.
    std::size_t i = std::max(critical_, memory);
    while (i < m && x[i] == y[j + i]) ++i;
    if (i < m) {
      j += i - critical_ + 1;
      memory = 0;
      continue;
    }
    // Then the left half, right to left, down to what is known.
    std::size_t k = critical_;
    while (k > memory && x[k - 1] == y[j + k - 1]) --k;
    if (k <= memory) {
      if (starts_character(text, base, j)) return j;
      base = j + 1;  // j is a second byte, so j + 1 begins a character
    }
    j += period_;
    memory = periodic_ ? m - period_ : 0;
  }
  return kNone;
}

std::size_t find_at_character(std::string_view text, std::string_view needle, std::size_t from,
                              bool ignore_case) {
  if (needle.empty() || from >= text.size() || needle.size() > text.size() - from) return kNone;
  return ignore_case ? find_folded(text, needle, from) : find_exact(text, needle, from);
}

}  // namespace trovix::scan
