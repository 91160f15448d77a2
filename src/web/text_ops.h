// The shared text operations. Text is GBK bytes in std::string; lengths and
// positions count bytes, positions start at 1 and a failed search gives -1.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trovix {

// Byte data that may hold zero bytes (text never does).
using Bytes = std::string;

int text_length(std::string_view text);
int find_text(std::string_view text, std::string_view search, int start = 1,
              bool case_insensitive = false);
std::string text_mid(std::string_view text, int start, int length);
std::string text_left(std::string_view text, int count);
std::string text_right(std::string_view text, int count);
// count -1 (or omitted) replaces every occurrence.
std::string replace_text(std::string_view text, std::string_view find,
                         std::string_view replacement = {}, int start = 1, int count = -1,
                         bool case_sensitive = false);
// max_count -1 (or omitted) means unlimited.
std::vector<std::string> split_text(std::string_view text, std::string_view delimiter = ",",
                                    int max_count = -1);
std::string trim_text(std::string_view text);
std::string remove_spaces(std::string_view text);
int compare_text(std::string_view a, std::string_view b, bool case_sensitive = true);
std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);
double to_number(std::string_view text);
std::int32_t to_int(std::string_view text);
std::string number_to_text(std::int64_t value);
std::string number_to_text(int value);
std::string number_to_text(double value);
std::string text_of_byte(int value);
std::string hex_text(std::int64_t value);
Bytes text_to_bytes(std::string_view text);
std::string bytes_to_text(std::string_view bytes);

// The text between the first `left` at or after `start` and the next `right`;
// empty when either is missing. "#引号" in a marker stands for a double quote.
std::string text_between(std::string_view text, std::string_view left, std::string_view right,
                         int start = 1, bool case_insensitive = false);
// count -1 (or omitted) means every occurrence in each pass.
std::string replace_many(std::string_view text, int count, int start, bool case_sensitive,
                         std::string_view find1, std::string_view replacement1,
                         std::string_view find2 = {}, std::string_view replacement2 = {},
                         std::string_view find3 = {}, std::string_view replacement3 = {},
                         std::string_view find4 = {}, std::string_view replacement4 = {},
                         std::string_view find5 = {}, std::string_view replacement5 = {});

// `text` with every "#引号" (GBK) replaced by a double quote: the markers and
// patterns write quotes that way.
std::string expand_quote_macro(std::string_view text);

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF, no
// sequence cut at the end.
bool valid_utf8(std::string_view text);
// The byte offset where `text` stops being strict UTF-8, none when it is all UTF-8.
std::optional<std::size_t> first_invalid_utf8(std::string_view text);
// True when a byte below 0x20 or DEL stands anywhere in `text`.
bool has_control_characters(std::string_view text);

}  // namespace trovix
