// The checks on single values of a definition that need no TOML: template
// variables, addresses, host names, texts the pages are compared with, and
// row patterns compiled as the program's matcher compiles them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trovix {

// The variables `text` names, each as written between its braces, in order.
// A variable is "{" + one or more of a-z, 0-9 and "_" + "}"; any other brace
// is plain text (a JSON body keeps its braces).
std::vector<std::string_view> template_variables(std::string_view text);

// What is wrong with a site address, empty when it is sound: an http or
// https address with a host, and no blank or control character (the services
// file separates addresses by blanks).
std::string address_problem(std::string_view address);

// What is wrong with a host name (allowed_hosts), empty when it is sound:
// letters, digits, '-' and '.', or a bracketed IPv6 address, with no scheme,
// port or path.
std::string host_problem(std::string_view host);

// True when every character of UTF-8 `text` has a GBK form (the pages are
// compared in GBK).
bool gbk_can_hold(std::string_view text);

// A row pattern compiled with the matcher's options.
struct CompiledPattern {
  bool compiles = false;
  std::string error;       // when it does not compile: PCRE2's message
  std::size_t offset = 0;  // and where in the pattern (bytes)
  int capture_count = 0;
  struct Group {
    std::string name;
    int number = 0;
  };
  std::vector<Group> named_groups;  // in group-number order
};
CompiledPattern compile_pattern(std::string_view utf8_pattern);

}  // namespace trovix
