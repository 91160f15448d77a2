#include "web/codec.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "web/gbk_table.h"
#include "web/text_ops.h"

// What the conversions write for what they cannot carry over:
// - towards UTF-8 or UTF-16, a GBK byte sequence that is not a character
//   (a lead byte followed by a byte that cannot be a second byte, a lead byte at
//   the very end, 0xFF, or a pair code page 936 leaves unassigned) becomes
//   U+FFFD; when the second byte cannot belong to a pair it is read again on
//   its own, so a stray lead byte never swallows the "<" or quote after it;
// - towards GBK, a character code page 936 lacks (anything outside the BMP
//   included) and every ill-formed UTF-8 or UTF-16 piece becomes "?", one per
//   character or per maximal ill-formed subsequence.
// Zero bytes and characters pass through like any other ASCII character, except
// that utf16_to_gbk stops at the first zero character.

namespace trovix {
namespace {

constexpr char16_t kReplacement = u'\uFFFD';
constexpr char kUnmappable = '?';

const unsigned char* bytes_of(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// Length of the run of bytes below 0x80 at the start of p, eight at a time.
std::size_t ascii_run(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
  while (i + 8 <= n) {
    std::uint64_t word;
    std::memcpy(&word, p + i, 8);
    if ((word & 0x8080808080808080ULL) != 0) break;
    i += 8;
  }
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

// The character at p[i] (a byte of 0x80 or above) as one UTF-16 unit; i moves
// past the bytes it used.
char16_t decode_gbk(const GbkTable& table, const unsigned char* p, std::size_t n, std::size_t& i) {
  const unsigned lead = p[i];
  if (lead == 0x80 || lead == 0xFF) {
    ++i;
    return table.to_unicode[lead];
  }
  if (i + 1 < n) {
    const char16_t unit = table.to_unicode[lead << 8 | p[i + 1]];
    if (unit != 0) {
      i += 2;
      return unit;
    }
  }
  ++i;
  return kReplacement;
}

// The UTF-8 sequence at p[i] (a byte of 0x80 or above) as a code point, or -1
// for an ill-formed one; i moves past the sequence or its maximal ill-formed
// part (never zero bytes).
std::int32_t decode_utf8(const unsigned char* p, std::size_t n, std::size_t& i) {
  const unsigned first = p[i];
  int needed = 0;
  std::uint32_t code = 0;
  unsigned low = 0x80;
  unsigned high = 0xBF;
  if (first >= 0xC2 && first <= 0xDF) {
    needed = 1;
    code = first & 0x1F;
  } else if (first >= 0xE0 && first <= 0xEF) {
    needed = 2;
    code = first & 0x0F;
    if (first == 0xE0) low = 0xA0;   // no overlong forms
    if (first == 0xED) high = 0x9F;  // no surrogates
  } else if (first >= 0xF0 && first <= 0xF4) {
    needed = 3;
    code = first & 0x07;
    if (first == 0xF0) low = 0x90;
    if (first == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    ++i;
    return -1;
  }
  std::size_t j = i + 1;
  for (int k = 0; k < needed; ++k, ++j) {
    if (j >= n || p[j] < low || p[j] > high) {
      i = j;
      return -1;
    }
    code = code << 6 | (p[j] & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  i = j;
  return static_cast<std::int32_t>(code);
}

// Appends the GBK bytes of one code point (-1 for an ill-formed piece).
char* encode_gbk(const GbkTable& table, std::int32_t code, char* out) {
  const std::uint16_t gbk = code >= 0 && code < 0x10000 ? table.from_unicode[code] : 0;
  if (gbk == 0) {
    *out++ = kUnmappable;
  } else if (gbk < 0x100) {
    *out++ = static_cast<char>(gbk);
  } else {
    *out++ = static_cast<char>(gbk >> 8);
    *out++ = static_cast<char>(gbk & 0xFF);
  }
  return out;
}

char* encode_utf8(char16_t unit, char* out) {
  if (unit < 0x80) {
    *out++ = static_cast<char>(unit);
  } else if (unit < 0x800) {
    *out++ = static_cast<char>(0xC0 | unit >> 6);
    *out++ = static_cast<char>(0x80 | (unit & 0x3F));
  } else {
    *out++ = static_cast<char>(0xE0 | unit >> 12);
    *out++ = static_cast<char>(0x80 | (unit >> 6 & 0x3F));
    *out++ = static_cast<char>(0x80 | (unit & 0x3F));
  }
  return out;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

// A digit's position in kHexDigits minus one: 0..15, or -2 when it is none.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -2;
}

constexpr bool is_unreserved(unsigned char c) {
  return c == '-' || c == '.' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
         (c >= 'a' && c <= 'z');
}

bool is_gbk_family(std::string_view lower_name) {
  for (const std::string_view name :
       {"gbk", "cp936", "x-gbk", "windows-936", "ms936", "gb2312", "csgb2312", "gb_2312-80"}) {
    if (lower_name == name) return true;
  }
  return false;
}

// A declared charset as iconv may see it: surrounding blanks and quotes go;
// only name characters are allowed, so no "//TRANSLIT"-style suffix or path
// reaches the converter.
std::string clean_charset_name(std::string_view charset) {
  const auto is_edge = [](char c) { return c == ' ' || c == '\t' || c == '"' || c == '\''; };
  while (!charset.empty() && is_edge(charset.front())) charset.remove_prefix(1);
  while (!charset.empty() && is_edge(charset.back())) charset.remove_suffix(1);
  if (charset.empty() || charset.size() > 64) return {};
  for (const char c : charset) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                    c == '-' || c == '_' || c == '.' || c == ':';
    if (!ok) return {};
  }
  return std::string(charset);
}

// The named character references of HTML 4 and XHTML's "&apos;", sorted by
// name (byte order, letter case counting) for a binary search.
struct NamedReference {
  std::string_view name;
  char32_t code;
};
// clang-format off
constexpr NamedReference kNamedReferences[] = {
    {"AElig", 0x00C6}, {"Aacute", 0x00C1}, {"Acirc", 0x00C2}, {"Agrave", 0x00C0}, {"Alpha", 0x0391},
    {"Aring", 0x00C5}, {"Atilde", 0x00C3}, {"Auml", 0x00C4}, {"Beta", 0x0392}, {"Ccedil", 0x00C7},
    {"Chi", 0x03A7}, {"Dagger", 0x2021}, {"Delta", 0x0394}, {"ETH", 0x00D0}, {"Eacute", 0x00C9},
    {"Ecirc", 0x00CA}, {"Egrave", 0x00C8}, {"Epsilon", 0x0395}, {"Eta", 0x0397}, {"Euml", 0x00CB},
    {"Gamma", 0x0393}, {"Iacute", 0x00CD}, {"Icirc", 0x00CE}, {"Igrave", 0x00CC}, {"Iota", 0x0399},
    {"Iuml", 0x00CF}, {"Kappa", 0x039A}, {"Lambda", 0x039B}, {"Mu", 0x039C}, {"Ntilde", 0x00D1},
    {"Nu", 0x039D}, {"OElig", 0x0152}, {"Oacute", 0x00D3}, {"Ocirc", 0x00D4}, {"Ograve", 0x00D2},
    {"Omega", 0x03A9}, {"Omicron", 0x039F}, {"Oslash", 0x00D8}, {"Otilde", 0x00D5},
    {"Ouml", 0x00D6}, {"Phi", 0x03A6}, {"Pi", 0x03A0}, {"Prime", 0x2033}, {"Psi", 0x03A8},
    {"Rho", 0x03A1}, {"Scaron", 0x0160}, {"Sigma", 0x03A3}, {"THORN", 0x00DE}, {"Tau", 0x03A4},
    {"Theta", 0x0398}, {"Uacute", 0x00DA}, {"Ucirc", 0x00DB}, {"Ugrave", 0x00D9},
    {"Upsilon", 0x03A5}, {"Uuml", 0x00DC}, {"Xi", 0x039E}, {"Yacute", 0x00DD}, {"Yuml", 0x0178},
    {"Zeta", 0x0396}, {"aacute", 0x00E1}, {"acirc", 0x00E2}, {"acute", 0x00B4}, {"aelig", 0x00E6},
    {"agrave", 0x00E0}, {"alefsym", 0x2135}, {"alpha", 0x03B1}, {"amp", 0x0026}, {"and", 0x2227},
    {"ang", 0x2220}, {"apos", 0x0027}, {"aring", 0x00E5}, {"asymp", 0x2248}, {"atilde", 0x00E3},
    {"auml", 0x00E4}, {"bdquo", 0x201E}, {"beta", 0x03B2}, {"brvbar", 0x00A6}, {"bull", 0x2022},
    {"cap", 0x2229}, {"ccedil", 0x00E7}, {"cedil", 0x00B8}, {"cent", 0x00A2}, {"chi", 0x03C7},
    {"circ", 0x02C6}, {"clubs", 0x2663}, {"cong", 0x2245}, {"copy", 0x00A9}, {"crarr", 0x21B5},
    {"cup", 0x222A}, {"curren", 0x00A4}, {"dArr", 0x21D3}, {"dagger", 0x2020}, {"darr", 0x2193},
    {"deg", 0x00B0}, {"delta", 0x03B4}, {"diams", 0x2666}, {"divide", 0x00F7}, {"eacute", 0x00E9},
    {"ecirc", 0x00EA}, {"egrave", 0x00E8}, {"empty", 0x2205}, {"emsp", 0x2003}, {"ensp", 0x2002},
    {"epsilon", 0x03B5}, {"equiv", 0x2261}, {"eta", 0x03B7}, {"eth", 0x00F0}, {"euml", 0x00EB},
    {"euro", 0x20AC}, {"exist", 0x2203}, {"fnof", 0x0192}, {"forall", 0x2200}, {"frac12", 0x00BD},
    {"frac14", 0x00BC}, {"frac34", 0x00BE}, {"frasl", 0x2044}, {"gamma", 0x03B3}, {"ge", 0x2265},
    {"gt", 0x003E}, {"hArr", 0x21D4}, {"harr", 0x2194}, {"hearts", 0x2665}, {"hellip", 0x2026},
    {"iacute", 0x00ED}, {"icirc", 0x00EE}, {"iexcl", 0x00A1}, {"igrave", 0x00EC}, {"image", 0x2111},
    {"infin", 0x221E}, {"int", 0x222B}, {"iota", 0x03B9}, {"iquest", 0x00BF}, {"isin", 0x2208},
    {"iuml", 0x00EF}, {"kappa", 0x03BA}, {"lArr", 0x21D0}, {"lambda", 0x03BB}, {"lang", 0x2329},
    {"laquo", 0x00AB}, {"larr", 0x2190}, {"lceil", 0x2308}, {"ldquo", 0x201C}, {"le", 0x2264},
    {"lfloor", 0x230A}, {"lowast", 0x2217}, {"loz", 0x25CA}, {"lrm", 0x200E}, {"lsaquo", 0x2039},
    {"lsquo", 0x2018}, {"lt", 0x003C}, {"macr", 0x00AF}, {"mdash", 0x2014}, {"micro", 0x00B5},
    {"middot", 0x00B7}, {"minus", 0x2212}, {"mu", 0x03BC}, {"nabla", 0x2207}, {"nbsp", 0x00A0},
    {"ndash", 0x2013}, {"ne", 0x2260}, {"ni", 0x220B}, {"not", 0x00AC}, {"notin", 0x2209},
    {"nsub", 0x2284}, {"ntilde", 0x00F1}, {"nu", 0x03BD}, {"oacute", 0x00F3}, {"ocirc", 0x00F4},
    {"oelig", 0x0153}, {"ograve", 0x00F2}, {"oline", 0x203E}, {"omega", 0x03C9},
    {"omicron", 0x03BF}, {"oplus", 0x2295}, {"or", 0x2228}, {"ordf", 0x00AA}, {"ordm", 0x00BA},
    {"oslash", 0x00F8}, {"otilde", 0x00F5}, {"otimes", 0x2297}, {"ouml", 0x00F6}, {"para", 0x00B6},
    {"part", 0x2202}, {"permil", 0x2030}, {"perp", 0x22A5}, {"phi", 0x03C6}, {"pi", 0x03C0},
    {"piv", 0x03D6}, {"plusmn", 0x00B1}, {"pound", 0x00A3}, {"prime", 0x2032}, {"prod", 0x220F},
    {"prop", 0x221D}, {"psi", 0x03C8}, {"quot", 0x0022}, {"rArr", 0x21D2}, {"radic", 0x221A},
    {"rang", 0x232A}, {"raquo", 0x00BB}, {"rarr", 0x2192}, {"rceil", 0x2309}, {"rdquo", 0x201D},
    {"real", 0x211C}, {"reg", 0x00AE}, {"rfloor", 0x230B}, {"rho", 0x03C1}, {"rlm", 0x200F},
    {"rsaquo", 0x203A}, {"rsquo", 0x2019}, {"sbquo", 0x201A}, {"scaron", 0x0161}, {"sdot", 0x22C5},
    {"sect", 0x00A7}, {"shy", 0x00AD}, {"sigma", 0x03C3}, {"sigmaf", 0x03C2}, {"sim", 0x223C},
    {"spades", 0x2660}, {"sub", 0x2282}, {"sube", 0x2286}, {"sum", 0x2211}, {"sup", 0x2283},
    {"sup1", 0x00B9}, {"sup2", 0x00B2}, {"sup3", 0x00B3}, {"supe", 0x2287}, {"szlig", 0x00DF},
    {"tau", 0x03C4}, {"there4", 0x2234}, {"theta", 0x03B8}, {"thetasym", 0x03D1},
    {"thinsp", 0x2009}, {"thorn", 0x00FE}, {"tilde", 0x02DC}, {"times", 0x00D7}, {"trade", 0x2122},
    {"uArr", 0x21D1}, {"uacute", 0x00FA}, {"uarr", 0x2191}, {"ucirc", 0x00FB}, {"ugrave", 0x00F9},
    {"uml", 0x00A8}, {"upsih", 0x03D2}, {"upsilon", 0x03C5}, {"uuml", 0x00FC}, {"weierp", 0x2118},
    {"xi", 0x03BE}, {"yacute", 0x00FD}, {"yen", 0x00A5}, {"yuml", 0x00FF}, {"zeta", 0x03B6},
    {"zwj", 0x200D}, {"zwnj", 0x200C},
};
// clang-format on
static_assert(std::is_sorted(std::begin(kNamedReferences), std::end(kNamedReferences),
                             [](const NamedReference& a, const NamedReference& b) {
                               return a.name < b.name;
                             }));
constexpr std::size_t kLongestReferenceName = 8;

// What "&#128;" to "&#159;" name: browsers read these numbers as the
// characters Windows-1252 has there; 0 where it has none.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_alnum(char c) {
  return is_ascii_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The character a reference's number names, or nothing.
constexpr char32_t kNoCharacter = 0xFFFFFFFF;

char32_t referenced_number(std::string_view digits, int base) {
  char32_t code = 0;
  for (const char c : digits) {
    code = code * static_cast<char32_t>(base) + static_cast<char32_t>(hex_value(c));
    if (code > 0x10FFFF) return kNoCharacter;  // stops growing before it could wrap
  }
  if (code >= 0x80 && code <= 0x9F) {
    const char16_t mapped = kWindows1252High[code - 0x80];
    return mapped == 0 ? kNoCharacter : mapped;
  }
  return code;
}

char32_t referenced_name(std::string_view name) {
  const auto* end = std::end(kNamedReferences);
  const auto* found = std::lower_bound(
      std::begin(kNamedReferences), end, name,
      [](const NamedReference& entry, std::string_view key) { return entry.name < key; });
  return found != end && found->name == name ? found->code : kNoCharacter;
}

// Appends `code` as GBK; false (nothing appended) when the text cannot carry
// it: a control character, a surrogate, or what code page 936 lacks.
bool append_gbk_character(const GbkTable& table, char32_t code, std::string& out) {
  if (code == 0xA0) code = ' ';  // a no-break space reads as a space in a cell
  if (code < 0x20 || code == 0x7F || code >= 0x10000) return false;
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
    return true;
  }
  const std::uint16_t gbk = table.from_unicode[code];
  if (gbk == 0) return false;
  if (gbk >= 0x100) out.push_back(static_cast<char>(gbk >> 8));
  out.push_back(static_cast<char>(gbk & 0xFF));
  return true;
}

// The reference at text[at] (an "&"): the character it names and its length,
// or a length of 0 when it is not one.
struct Reference {
  char32_t code = kNoCharacter;
  std::size_t length = 0;
};

Reference reference_at(std::string_view text, std::size_t at) {
  std::size_t i = at + 1;
  const auto run = [&](auto belongs) {
    const std::size_t first = i;
    while (i < text.size() && belongs(text[i])) ++i;
    return text.substr(first, i - first);
  };
  char32_t code = kNoCharacter;
  if (i < text.size() && text[i] == '#') {
    ++i;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex) ++i;
    const std::string_view digits =
        hex ? run([](char c) { return hex_value(c) >= 0; }) : run(is_ascii_digit);
    if (digits.empty()) return {};
    code = referenced_number(digits, hex ? 16 : 10);
  } else {
    const std::string_view name = run(is_ascii_alnum);
    if (name.empty() || name.size() > kLongestReferenceName) return {};
    code = referenced_name(name);
  }
  if (i >= text.size() || text[i] != ';') return {};
  return {code, i + 1 - at};
}

std::string_view without_utf8_bom(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return text;
}

// Decodes bytes with an open converter into UTF-8; undecodable bytes become
// U+FFFD one at a time, a sequence cut off at the end becomes one U+FFFD.
std::string iconv_to_utf8(iconv_t cd, std::string_view bytes) {
  std::string out(bytes.size() * 2 + 16, '\0');
  std::size_t written = 0;
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  const auto room = [&](std::size_t needed) {
    if (out.size() - written < needed) out.resize(out.size() * 2 + needed);
  };
  const auto put_replacement = [&] {
    room(3);
    std::memcpy(out.data() + written, "\xEF\xBF\xBD", 3);
    written += 3;
  };
  bool flushing = false;
  for (;;) {
    char* o = out.data() + written;
    std::size_t o_left = out.size() - written;
    // After the input is used up, one more call writes out any shift state.
    const std::size_t result =
        flushing ? iconv(cd, nullptr, nullptr, &o, &o_left) : iconv(cd, &in, &in_left, &o, &o_left);
    written = out.size() - o_left;
    if (result != static_cast<std::size_t>(-1)) {
      if (flushing) break;
      flushing = true;
      continue;
    }
    if (errno == E2BIG) {
      room(out.size());
    } else if (errno == EILSEQ && !flushing && in_left > 0) {
      put_replacement();
      ++in;
      --in_left;
    } else {
      if (errno == EINVAL) put_replacement();
      if (flushing) break;
      flushing = true;
      in_left = 0;
    }
  }
  out.resize(written);
  return out;
}

}  // namespace

std::string url_encode(std::string_view text, bool keep_unreserved, bool as_utf8) {
  if (text.empty()) return {};
  const std::string utf8 = as_utf8 ? gbk_to_utf8(text) : std::string();
  const std::string_view source = as_utf8 ? std::string_view(utf8) : text;
  std::string out;
  out.reserve(source.size() * 3);
  for (const char c : source) {
    const auto byte = static_cast<unsigned char>(c);
    if (keep_unreserved && is_unreserved(byte)) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHexDigits[byte >> 4]);
      out.push_back(kHexDigits[byte & 0x0F]);
    }
  }
  return out;
}

std::string url_decode(std::string_view text, bool from_utf8) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '%') {
      out.push_back(text[i++]);
      continue;
    }
    // A digit missing at the end counts as 0, one that is not hexadecimal as
    // -2; the byte is formed from them all the same and cut to 8 bits.
    const int high = i + 1 < text.size() ? hex_value(text[i + 1]) : 0;
    const int low = i + 2 < text.size() ? hex_value(text[i + 2]) : 0;
    out.append(text_of_byte((high * 16 + low) & 0xFF));
    i += 3;
  }
  return from_utf8 ? utf8_to_gbk(out) : out;
}

std::u16string gbk_to_utf16(std::string_view gbk) {
  const GbkTable& table = gbk_table();
  const unsigned char* p = bytes_of(gbk);
  const std::size_t n = gbk.size();
  std::u16string out(n, u'\0');
  std::size_t written = 0;
  std::size_t i = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      out[written++] = p[i++];
    } else {
      out[written++] = decode_gbk(table, p, n, i);
    }
  }
  out.resize(written);
  return out;
}

std::string utf16_to_gbk(std::u16string_view utf16) {
  const GbkTable& table = gbk_table();
  const std::size_t n = utf16.size();
  std::string out(n * 2, '\0');
  char* o = out.data();
  for (std::size_t i = 0; i < n && utf16[i] != 0; ++i) {
    const char16_t unit = utf16[i];
    if (unit < 0x80) {
      *o++ = static_cast<char>(unit);
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      // A surrogate pair is a character beyond the BMP, which GBK lacks: one
      // "?" for the pair, and one for a surrogate standing alone.
      if (unit <= 0xDBFF && i + 1 < n && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) ++i;
      *o++ = kUnmappable;
    } else {
      o = encode_gbk(table, unit, o);
    }
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

std::string gbk_to_utf8(std::string_view gbk) {
  const GbkTable& table = gbk_table();
  const unsigned char* p = bytes_of(gbk);
  const std::size_t n = gbk.size();
  // Two GBK bytes give at most three UTF-8 bytes; a lone or invalid byte can
  // give three, so the buffer grows when such bytes pile up.
  std::string out(n + n / 2 + 16, '\0');
  std::size_t written = 0;
  std::size_t i = 0;
  while (i < n) {
    const std::size_t run = ascii_run(p + i, n - i);
    if (out.size() - written < run) out.resize(written + run + n / 2 + 16);
    std::memcpy(out.data() + written, p + i, run);
    written += run;
    i += run;
    char* o = out.data() + written;
    while (i < n && p[i] >= 0x80) {
      if (static_cast<std::size_t>(out.data() + out.size() - o) < 4) {
        written = static_cast<std::size_t>(o - out.data());
        out.resize(out.size() * 2 + 16);
        o = out.data() + written;
      }
      const unsigned lead = p[i];
      if (lead != 0x80 && lead != 0xFF && i + 1 < n) {
        const std::uint32_t packed = table.to_utf8[lead << 8 | p[i + 1]];
        if (packed != 0) {
          static_assert(std::endian::native == std::endian::little,
                        "to_utf8 is stored first byte lowest");
          std::memcpy(o, &packed, 4);  // the count byte is overwritten or cut off later
          o += packed >> 24;
          i += 2;
          continue;
        }
      }
      o = encode_utf8(decode_gbk(table, p, n, i), o);
    }
    written = static_cast<std::size_t>(o - out.data());
  }
  out.resize(written);
  return out;
}

std::string utf8_to_gbk(std::string_view utf8) {
  const GbkTable& table = gbk_table();
  const unsigned char* p = bytes_of(utf8);
  const std::size_t n = utf8.size();
  // No sequence grows: ASCII stays one byte, a character of two or more bytes
  // becomes at most two, an ill-formed piece of at least one byte becomes one.
  std::string out(n, '\0');
  char* o = out.data();
  std::size_t i = 0;
  while (i < n) {
    const std::size_t run = ascii_run(p + i, n - i);
    std::memcpy(o, p + i, run);
    o += run;
    i += run;
    while (i < n && p[i] >= 0x80) {
      // Most Chinese text is three-byte sequences of the BMP: read them
      // directly, and leave every other case to the full decoder.
      if (i + 2 < n && (p[i] & 0xF0) == 0xE0 && (p[i + 1] & 0xC0) == 0x80 &&
          (p[i + 2] & 0xC0) == 0x80) {
        const unsigned code = (p[i] & 0x0FU) << 12 | (p[i + 1] & 0x3FU) << 6 | (p[i + 2] & 0x3FU);
        if (code >= 0x800 && (code < 0xD800 || code > 0xDFFF)) {
          o = encode_gbk(table, static_cast<std::int32_t>(code), o);
          i += 3;
          continue;
        }
      }
      o = encode_gbk(table, decode_utf8(p, n, i), o);
    }
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

std::optional<std::string> charset_to_gbk(std::string_view bytes, std::string_view charset) {
  const std::string name = clean_charset_name(charset);
  if (name.empty()) return std::nullopt;
  const std::string lower = to_lower(name);
  if (is_gbk_family(lower)) return std::string(bytes);
  if (lower == "utf-8" || lower == "utf8") return utf8_to_gbk(without_utf8_bom(bytes));
  const iconv_t cd = iconv_open("UTF-8", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  const std::string utf8 = iconv_to_utf8(cd, bytes);
  iconv_close(cd);
  return utf8_to_gbk(without_utf8_bom(utf8));
}

std::string decode_html_references(std::string_view gbk) {
  // "&" and ";" are below 0x40, so neither is ever the second byte of a
  // two-byte character: every "&" found is one.
  std::size_t amp = gbk.find('&');
  if (amp == std::string_view::npos) return std::string(gbk);
  const GbkTable& table = gbk_table();
  std::string out;
  out.reserve(gbk.size());
  std::size_t copied = 0;
  for (; amp != std::string_view::npos; amp = gbk.find('&', amp + 1)) {
    const Reference reference = reference_at(gbk, amp);
    if (reference.length == 0 || reference.code == kNoCharacter) continue;
    out.append(gbk.substr(copied, amp - copied));
    if (!append_gbk_character(table, reference.code, out)) {
      out.append(gbk.substr(amp, reference.length));  // as written
    }
    copied = amp + reference.length;
    amp = copied - 1;
  }
  out.append(gbk.substr(copied));
  return out;
}

// JSON string contents from UTF-8 text: ASCII bytes in UTF-8 are always whole
// characters, so escaping after the conversion cannot split a character.
std::string json_escape(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + 16);
  for (char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04X", byte);
          out += escape;
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string json_string(std::string_view utf8) { return '"' + json_escape(utf8) + '"'; }

}  // namespace trovix
