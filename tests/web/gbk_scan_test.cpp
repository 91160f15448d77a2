// The prepared search and the case folding the filter reads titles with:
// they must find exactly what the character scan finds, on texts built to
// give many near and false hits (periodic needles, runs of lead bytes,
// letters that are second bytes).
#include "web/gbk_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace trovix::scan {
namespace {

// Folding as plainly written: one character at a time.
std::string plain_fold(std::string text) {
  for (std::size_t i = 0; i < text.size(); i += character_size(text, i)) text[i] = fold(text[i]);
  return text;
}

class Random {
 public:
  unsigned next() { return (seed_ = seed_ * 1103515245U + 12345U) >> 16; }
  std::string text(std::string_view alphabet, unsigned longest) {
    std::string out;
    for (unsigned n = next() % (longest + 1); n > 0; --n) out += alphabet[next() % alphabet.size()];
    return out;
  }

 private:
  unsigned seed_ = 2024;
};

TEST(CharacterFinder, FindsWhatTheCharacterScanFinds) {
  // Letters of both cases, lead bytes, 0x80 and 0xFF; two letters alone,
  // where needles are often periodic and hits overlap; and mostly ASCII with
  // the bytes either side of the capitals, where whole words of eight bytes fold.
  const std::string_view alphabets[] = {"aAb\x81\xB0\xA1\x80\xFF", "ab", "a\x81", "AaZ[@\x81"};
  Random random;
  for (int round = 0; round < 40000; ++round) {
    const std::string_view alphabet = alphabets[round % 4];
    std::string needle = random.text(alphabet, 9);
    if (needle.empty()) needle = "a";
    std::string text = random.text(alphabet, 40);
    if (round % 4 == 0) {
      // The needle's own pieces over and over, the last byte sometimes changed.
      const std::string unit = needle.substr(0, random.next() % needle.size() + 1);
      needle.clear();
      for (unsigned n = random.next() % 6 + 1; n > 0; --n) needle += unit;
      if (random.next() % 2 == 0) needle.back() = alphabet[random.next() % alphabet.size()];
      text.clear();
      for (unsigned n = random.next() % 12; n > 0; --n)
        text += random.next() % 5 == 0 ? std::string(1, alphabet[0]) : unit;
    }
    SCOPED_TRACE("text=" + text + " needle=" + needle);
    ASSERT_EQ(CharacterFinder(needle).find(text), find_at_character(text, needle, 0, false));

    std::string folded_text = text;
    std::string folded_needle = needle;
    fold_characters(folded_text);
    fold_characters(folded_needle);
    ASSERT_EQ(folded_text, plain_fold(text));
    ASSERT_EQ(CharacterFinder(folded_needle).find(folded_text),
              find_at_character(text, needle, 0, true));
  }
}

TEST(CharacterFinder, LongTextsAndNeedles) {
  struct Case {
    std::string text, needle;
    std::size_t found;
  };
  std::string run;
  for (int i = 0; i < 2000; ++i) run += "\xB0\xA1";  // 啊 again and again
  const Case cases[] = {
      {std::string(4000, 'a'), std::string(99, 'a') + "b", kNone},
      {std::string(4000, 'a') + "b", std::string(99, 'a') + "b", 3901},
      {run, "\xA1\xB0\xA1", kNone},  // only ever on second bytes
      {run + "\xA1\xB0\xA1", "\xA1\xB0\xA1", 4000},
      {"x" + run, "\xA1\xB0", kNone},
      {"x" + run, "\xB0\xA1\xB0", 1},
      {"", "a", kNone},
      {"abc", "", kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.needle.substr(0, 8));
    EXPECT_EQ(CharacterFinder(c.needle).find(c.text), c.found);
    EXPECT_EQ(find_at_character(c.text, c.needle, 0, false), c.found);
  }
}

}  // namespace
}  // namespace trovix::scan
