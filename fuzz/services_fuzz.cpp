// The services-file parser over arbitrary text: every problem names a line of
// the text, a value never holds a line break or a comment after a blank, and
// the file sets only the sites the program knows, each with an address.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "search/engine_sites.h"
#include "sites/service_addresses.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const trovix::ServiceAddresses defaults = trovix::default_service_addresses();
  trovix::ServiceAddresses addresses = defaults;
  const auto problems = trovix::parse_service_addresses(text, "fuzz.ini", addresses);
  std::size_t lines = 1;
  for (const char c : text) lines += c == '\n';
  for (const trovix::ConfigProblem& problem : problems)
    FUZZ_CHECK(problem.line >= 1 && static_cast<std::size_t>(problem.line) <= lines);
  FUZZ_CHECK(addresses.timeout_seconds >= 1 && addresses.timeout_seconds <= 86400);
  FUZZ_CHECK(addresses.sites.size() == defaults.sites.size());
  for (const auto& [key, sites] : addresses.sites) {
    FUZZ_CHECK(defaults.sites.contains(key));
    FUZZ_CHECK(!sites.empty());
    for (const std::string& site : sites) {
      FUZZ_CHECK(site.find('\n') == std::string::npos);
      FUZZ_CHECK(site.find(" ;") == std::string::npos && site.find(" #") == std::string::npos);
    }
  }
  return 0;
}
