/*
 * Checks single values of a definition: it finds brace variables in templates, judges site
 * addresses and host names, tests whether a text survives GBK, and compiles row patterns with
 * PCRE2 under the matcher's options. The functions share no state. Each problem function returns
 * an empty string for a sound value and a message otherwise. compile_pattern keeps only the error
 * text and offset, the capture count and the named groups, and frees the compiled code and context
 * through its deleters before it returns.
 */
#include "definitions/definition_text.h"

// The width must be set before pcre2.h is included, so that the plain pcre2_* names reach the
// 8-bit library that matches UTF-8 bytes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <memory>

#include "sites/site_list.h"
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

struct CodeFree {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct CompileContextFree {
  void operator()(pcre2_compile_context* context) const { pcre2_compile_context_free(context); }
};

}  // namespace

std::vector<std::string_view> template_variables(std::string_view text) {
  std::vector<std::string_view> variables;
  // Trace of "{a{page}}": the brace at 0 stops at the '{' after 'a', which is not a closing brace,
  // so it is plain text; the brace at 2 reads "page", then '}' at 7, so "page" is kept.
  for (std::size_t open = text.find('{'); open != std::string_view::npos;
       open = text.find('{', open + 1)) {
    std::size_t end = open + 1;
    while (end < text.size() && variable_character(text[end])) ++end;
    if (end > open + 1 && end < text.size() && text[end] == '}') {
      variables.push_back(text.substr(open + 1, end - open - 1));
      // Moving to the closing brace makes the next search start after the variable.
      open = end;
    }
  }
  return variables;
}

std::string address_problem(std::string_view address) {
  const std::size_t scheme = site_scheme_length(address);
  if (scheme == 0) return "is not an http or https address";
  const std::string_view rest = address.substr(scheme);
  // The blank and control test covers the whole address, scheme included.
  if (std::any_of(address.begin(), address.end(), blank_or_control))
    return "has a blank or a control character in it";
  const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  if (host.empty() || host.front() == ':' || host.front() == '@') return "names no host";
  return {};
}

std::string host_problem(std::string_view host) {
  if (host.empty()) return "is empty";
  if (host.find("://") != std::string_view::npos) return "is an address, not a host name";
  // "[::1]" passes; "[]" is too short, so it falls to the name test, which refuses the brackets.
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
  // For example, ".a", "a." and "a..b" are refused.
  if (host.front() == '.' || host.back() == '.' || host.find("..") != std::string_view::npos)
    return "is not a host name";
  return {};
}

bool gbk_can_hold(std::string_view text) {
  const bool ascii = std::all_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  // ASCII is accepted without conversion; any other text passes only if converting it to GBK and
  // back gives the same bytes.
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
  // Without a context, pcre2_compile gets null and uses the library's default newline.
  if (context) pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);
  int error = 0;
  PCRE2_SIZE error_offset = 0;
  std::unique_ptr<pcre2_code, CodeFree> code(
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(utf8_pattern.data()), utf8_pattern.size(), options,
                    &error, &error_offset, context.get()));
  if (!code) {
    PCRE2_UCHAR message[256];
    // If PCRE2 cannot give the message, the error stays empty.
    if (pcre2_get_error_message(error, message, sizeof message) < 0) message[0] = 0;
    compiled.error = reinterpret_cast<const char*>(message);
    // The offset is kept within the pattern's length.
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
  // Each name-table entry is entry_size bytes: the group number as two big-endian bytes, then the
  // zero-terminated name. Bytes 0, 3, "title" give group 3 named "title".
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
