#include "definitions/definition_text.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <memory>

#include "web/codec.h"

namespace trovix {

namespace {

bool variable_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool blank_or_control(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte <= 0x20 || byte == 0x7F;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The length of the UTF-8 sequence at `at`, 0 when none starts there.
std::size_t utf8_sequence(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  return length;
}

struct CodeFree {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct CompileContextFree {
  void operator()(pcre2_compile_context* context) const { pcre2_compile_context_free(context); }
};

}  // namespace

std::vector<std::string_view> template_variables(std::string_view text) {
  std::vector<std::string_view> variables;
  for (std::size_t open = text.find('{'); open != std::string_view::npos;
       open = text.find('{', open + 1)) {
    std::size_t end = open + 1;
    while (end < text.size() && variable_character(text[end])) ++end;
    if (end > open + 1 && end < text.size() && text[end] == '}') {
      variables.push_back(text.substr(open + 1, end - open - 1));
      open = end;
    }
  }
  return variables;
}

std::optional<std::size_t> first_invalid_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8_sequence(text, at);
    if (length == 0) return at;
    at += length;
  }
  return std::nullopt;
}

std::string address_problem(std::string_view address) {
  std::string_view rest;
  if (starts_with_ignoring_case(address, "http://"))
    rest = address.substr(7);
  else if (starts_with_ignoring_case(address, "https://"))
    rest = address.substr(8);
  else
    return "is not an http or https address";
  if (std::any_of(address.begin(), address.end(), blank_or_control))
    return "has a blank or a control character in it";
  const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  if (host.empty() || host.front() == ':' || host.front() == '@') return "names no host";
  return {};
}

std::string host_problem(std::string_view host) {
  if (host.empty()) return "is empty";
  if (host.find("://") != std::string_view::npos) return "is an address, not a host name";
  if (host.front() == '[' && host.back() == ']' && host.size() > 2) {
    const bool ipv6 = std::all_of(host.begin() + 1, host.end() - 1, [](char c) {
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ||
             c == ':' || c == '.';
    });
    return ipv6 ? std::string() : "is not a host name";
  }
  const bool name = std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.';
  });
  if (!name) return "is not a host name (write the host alone, without scheme, port or path)";
  if (host.front() == '.' || host.back() == '.' || host.find("..") != std::string_view::npos)
    return "is not a host name";
  return {};
}

bool gbk_can_hold(std::string_view text) {
  const bool ascii = std::all_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ascii || gbk_to_utf8(utf8_to_gbk(text)) == text;
}

CompiledPattern compile_pattern(std::string_view utf8_pattern) {
  CompiledPattern compiled;
  // The matcher's dialect: UTF, "." stops at a line feed, "$" only at the
  // very end (multiline aside), no "\C", letters in any case, multiline.
  const std::uint32_t options =
      PCRE2_UTF | PCRE2_DOLLAR_ENDONLY | PCRE2_NEVER_BACKSLASH_C | PCRE2_CASELESS | PCRE2_MULTILINE;
  std::unique_ptr<pcre2_compile_context, CompileContextFree> context(
      pcre2_compile_context_create(nullptr));
  if (context) pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);
  int error = 0;
  PCRE2_SIZE error_offset = 0;
  std::unique_ptr<pcre2_code, CodeFree> code(
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(utf8_pattern.data()), utf8_pattern.size(), options,
                    &error, &error_offset, context.get()));
  if (!code) {
    PCRE2_UCHAR message[256];
    if (pcre2_get_error_message(error, message, sizeof message) < 0) message[0] = 0;
    compiled.error = reinterpret_cast<const char*>(message);
    compiled.offset = std::min<std::size_t>(error_offset, utf8_pattern.size());
    return compiled;
  }
  compiled.compiles = true;
  std::uint32_t captures = 0, names = 0, entry_size = 0;
  PCRE2_SPTR table = nullptr;
  pcre2_pattern_info(code.get(), PCRE2_INFO_CAPTURECOUNT, &captures);
  pcre2_pattern_info(code.get(), PCRE2_INFO_NAMECOUNT, &names);
  pcre2_pattern_info(code.get(), PCRE2_INFO_NAMEENTRYSIZE, &entry_size);
  pcre2_pattern_info(code.get(), PCRE2_INFO_NAMETABLE, &table);
  compiled.capture_count = static_cast<int>(captures);
  for (std::uint32_t i = 0; i < names && table != nullptr; ++i) {
    const PCRE2_SPTR entry = table + static_cast<std::size_t>(i) * entry_size;
    compiled.named_groups.push_back(
        {std::string(reinterpret_cast<const char*>(entry + 2)), (entry[0] << 8) | entry[1]});
  }
  // The name table is in name order; the groups are wanted in pattern order.
  std::sort(compiled.named_groups.begin(), compiled.named_groups.end(),
            [](const auto& a, const auto& b) { return a.number < b.number; });
  return compiled;
}

}  // namespace trovix
