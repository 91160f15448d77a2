// Moving text between encodings (GBK, UTF-8, UTF-16, URL and JSON forms): the
// only unit that knows the code-page converter (code page 936 on the GBK side).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trovix {

std::string url_encode(std::string_view text, bool keep_unreserved = false, bool as_utf8 = false);
std::string url_decode(std::string_view text, bool from_utf8 = false);
// The contents of a JSON string (without its quotes) holding UTF-8 `utf8`:
// quote, backslash and control bytes escaped, everything else as it stands.
std::string json_escape(std::string_view utf8);
// The same in its quotes: a whole JSON string.
std::string json_string(std::string_view utf8);

std::u16string gbk_to_utf16(std::string_view gbk);
std::string utf16_to_gbk(std::u16string_view utf16);
std::string gbk_to_utf8(std::string_view gbk);
std::string utf8_to_gbk(std::string_view utf8);

// Decodes bytes in a named charset (as a page declares it) and re-encodes them
// as GBK. Empty optional when the converter does not know the name.
std::optional<std::string> charset_to_gbk(std::string_view bytes, std::string_view charset);

// GBK text taken from a page with its HTML character references replaced by
// the characters they name: the named ones of HTML 4 and "&apos;", decimal
// ("&#39;") and hexadecimal ("&#x27;") ones, each ended by ";", in one pass
// ("&amp;lt;" gives "&lt;"). "&nbsp;" (and "&#160;") becomes a plain space;
// "&#128;" to "&#159;" name what Windows-1252 puts there, as browsers read
// them. A reference stays as written when it names no character (an unknown
// name, no ";", zero, a surrogate, past U+10FFFF), a control character, or a
// character GBK cannot hold.
std::string decode_html_references(std::string_view gbk);

// Source files are UTF-8; Chinese literals go through this once, e.g.
//   static const std::string kMarker = gbk("搜索到");
inline std::string gbk(std::string_view utf8_literal) { return utf8_to_gbk(utf8_literal); }

}  // namespace trovix
