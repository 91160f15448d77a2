// The codecs over arbitrary bytes: every conversion between GBK, UTF-8 and
// UTF-16, the charset decoder a page's meta tag chooses, the percent codecs,
// text_between, replace_many and the JSON string escaper. Conversions always
// give well-formed output and round trips keep what the target encoding can
// hold.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "fuzz_support.h"
#include "web/codec.h"
#include "web/text_ops.h"

namespace {

bool valid_utf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
    } else if (lead >= 0x80) {
      return false;
    }
    if (i + extra >= text.size() && extra > 0) return false;
    for (std::size_t k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}

// Reads a JSON string's contents back, checking on the way that no control
// byte or quote stands unescaped and every escape is one JSON knows.
std::string json_unescaped(const std::string& escaped) {
  std::string out;
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    const char c = escaped[i];
    FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != '"');
    if (c != '\\') {
      out += c;
      continue;
    }
    FUZZ_CHECK(i + 1 < escaped.size());
    switch (const char e = escaped[++i]) {
      case '"':
      case '\\':
        out += e;
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        FUZZ_CHECK(i + 4 < escaped.size());
        const std::string digits = escaped.substr(i + 1, 4);
        char* end = nullptr;
        const long value = std::strtol(digits.c_str(), &end, 16);
        FUZZ_CHECK(end == digits.c_str() + 4 && value < 0x20);
        out += static_cast<char>(value);
        i += 4;
        break;
      }
      default:
        FUZZ_CHECK(false);
    }
  }
  return out;
}

const char* const kCharsets[] = {"utf-8",        "UTF-8",  "big5",      "gb18030",
                                 "iso-8859-1",   "utf-16", "shift_jis", "euc-kr",
                                 "windows-1252", "koi8-r", "no-such"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const int choice = input.ConsumeIntegralInRange<int>(0, 255);
  const int start = input.ConsumeIntegralInRange<int>(-2, 64);
  const int count = input.ConsumeIntegralInRange<int>(-2, 8);
  const std::string left = input.ConsumeRandomLengthString(12);
  const std::string right = input.ConsumeRandomLengthString(12);
  const std::string text = input.ConsumeRemainingBytesAsString();
  const bool a = choice & 1, b = choice & 2;

  const std::string utf8 = trovix::gbk_to_utf8(text);
  FUZZ_CHECK(valid_utf8(utf8));
  // Whatever the first round trip replaced, a second one keeps.
  const std::string once = trovix::utf8_to_gbk(utf8);
  FUZZ_CHECK(trovix::utf8_to_gbk(trovix::gbk_to_utf8(once)) == once);
  (void)trovix::utf8_to_gbk(text);  // arbitrary bytes as UTF-8
  const std::u16string utf16 = trovix::gbk_to_utf16(text);
  (void)trovix::utf16_to_gbk(utf16);
  std::u16string raw16(text.size() / 2, u'\0');
  for (std::size_t i = 0; i < raw16.size(); ++i)
    raw16[i] = static_cast<char16_t>(static_cast<unsigned char>(text[2 * i]) |
                                     static_cast<unsigned char>(text[2 * i + 1]) << 8);
  (void)trovix::utf16_to_gbk(raw16);  // lone surrogates and all
  const char* charset = kCharsets[(choice >> 2) % (sizeof kCharsets / sizeof kCharsets[0])];
  if (std::optional<std::string> converted = trovix::charset_to_gbk(text, charset))
    FUZZ_CHECK(valid_utf8(trovix::gbk_to_utf8(*converted)));

  const std::string encoded = trovix::url_encode(text, a, b);
  for (const char c : encoded)
    FUZZ_CHECK(c == '%' || c == '-' || c == '.' || (c >= '0' && c <= '9') ||
               (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
  if (!b && text.find('\0') == std::string::npos) FUZZ_CHECK(trovix::url_decode(encoded) == text);
  (void)trovix::url_decode(text, a);

  FUZZ_CHECK(json_unescaped(trovix::json_escape(utf8)) == utf8);
  FUZZ_CHECK(json_unescaped(trovix::json_escape(text)) == text);

  // A reference is never shorter than what it gives, and a text whose every
  // "&" is written "&amp;" decodes to itself.
  FUZZ_CHECK(trovix::decode_html_references(text).size() <= text.size());
  std::string escaped;
  for (const char c : text) escaped += c == '&' ? std::string("&amp;") : std::string(1, c);
  FUZZ_CHECK(trovix::decode_html_references(escaped) == text);

  const std::string between = trovix::text_between(text, left, right, start, a);
  FUZZ_CHECK(between.size() <= text.size());
  (void)trovix::replace_many(text, count, start, a, left, right, right, left, "", "x", "#", "",
                             left, text.substr(0, 4));
  return 0;
}
