// Walking GBK text by characters: a byte from 0x81 to 0xFE starts a two-byte
// character; every other byte is a character of its own, 0x80 (the euro sign
// of code page 936) and 0xFF included, as the codecs read them. Shared by the
// text operations, the filter, the exports and the request line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace trovix::scan {

inline constexpr std::size_t kNone = std::string_view::npos;

constexpr bool is_lead(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x81 && byte <= 0xFE;
}

// Bytes of the character that starts at i (a lead byte at the very end is a
// character of its own).
constexpr std::size_t character_size(std::string_view text, std::size_t i) {
  return is_lead(text[i]) && i + 1 < text.size() ? 2 : 1;
}

// ASCII letters fold to lower case; every other byte stays as it is.
constexpr char fold(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Offset of the first occurrence of a non-empty needle that begins at a
// character start, scanning from `from` (itself taken as a character start),
// or kNone. With ignore_case, ASCII letters match regardless of case, except
// second bytes of the needle's two-byte characters, which match exactly.
std::size_t find_at_character(std::string_view text, std::string_view needle, std::size_t from,
                              bool ignore_case);

// Folds, in place, the ASCII letters that begin characters to lower case;
// second bytes stay as they are. Folded, a case-blind match at a character
// start is an exact one: find_at_character(t, n, 0, true) finds what the
// exact search finds in fold_characters(t) for fold_characters(n).
void fold_characters(std::string& text);

// A needle prepared once for many texts. find() gives what
// find_at_character(text, needle, 0, false) gives, in time linear in the
// text's length whatever the needle: the two-way search of Crochemore and
// Perrin, which never looks at a byte more than a bounded number of times,
// with the windows that differ at one chosen byte passed over by memchr.
// An empty needle is found nowhere.
class CharacterFinder {
 public:
  explicit CharacterFinder(std::string needle);
  std::size_t find(std::string_view text) const;

 private:
  std::string needle_;
  std::size_t critical_ = 0;  // the right half starts here
  std::size_t period_ = 1;    // the needle's period when periodic_, else a safe shift
  std::size_t anchor_ = 0;    // the byte looked for first
  bool periodic_ = false;
};

}  // namespace trovix::scan
