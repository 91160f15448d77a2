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

// Source files are UTF-8; Chinese literals go through this once, e.g.
//   static const std::string kMarker = gbk("搜索到");
inline std::string gbk(std::string_view utf8_literal) { return utf8_to_gbk(utf8_literal); }

}  // namespace trovix
