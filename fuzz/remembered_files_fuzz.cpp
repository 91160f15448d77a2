// The search history's and the remembered settings' readers over arbitrary
// bytes: a history holds at most 50 different, non-empty keywords of the kept
// size, every problem is one line, and whatever was read, written again,
// reads back the same without a problem. The same holds for keywords and
// filter texts made of the input, whatever bytes they hold.
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "search/remembered_settings.h"
#include "search/search_history.h"

namespace {

void check_history(const trovix::LoadedHistory& loaded) {
  FUZZ_CHECK(loaded.problem.find('\n') == std::string::npos);
  FUZZ_CHECK(loaded.keywords.size() <= trovix::SearchHistory::kLimit);
  const std::set<std::string> distinct(loaded.keywords.begin(), loaded.keywords.end());
  FUZZ_CHECK(distinct.size() == loaded.keywords.size());
  for (const std::string& keyword : loaded.keywords)
    FUZZ_CHECK(!keyword.empty() && keyword.size() <= trovix::SearchHistory::kLongestKeyword);
  const trovix::SearchHistory history(loaded.keywords);
  const trovix::LoadedHistory again = trovix::parse_search_history(history.file_bytes(), "f");
  FUZZ_CHECK(again.problem.empty());
  FUZZ_CHECK(again.keywords == loaded.keywords);
}

void check_settings(const trovix::LoadedSettings& loaded) {
  FUZZ_CHECK(loaded.problem.find('\n') == std::string::npos);
  FUZZ_CHECK(loaded.settings.engine >= 0 && loaded.settings.engine <= 6);
  const trovix::LoadedSettings again =
      trovix::parse_remembered_settings(trovix::settings_file_bytes(loaded.settings), 6, "f");
  FUZZ_CHECK(again.problem.empty());
  FUZZ_CHECK(again.settings == loaded.settings);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check_history(trovix::parse_search_history(bytes, "fuzz.txt"));
  check_settings(trovix::parse_remembered_settings(bytes, 6, "fuzz.ini"));

  // The input as typed texts: keywords split at zero bytes, and the filter's boxes.
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at <= bytes.size()) {
    const std::size_t end = std::min(bytes.find('\0', at), bytes.size());
    parts.emplace_back(bytes.substr(at, end - at));
    at = end + 1;
  }
  trovix::SearchHistory typed;
  for (const std::string& keyword : parts) typed.record(keyword);
  const trovix::LoadedHistory read = trovix::parse_search_history(typed.file_bytes(), "f");
  FUZZ_CHECK(read.problem.empty());
  FUZZ_CHECK(read.keywords == typed.keywords());
  check_history(read);

  trovix::RememberedSettings settings;
  settings.engine = static_cast<int>(size % 7);
  settings.filter_words = parts[0];
  settings.min_size = parts.size() > 1 ? parts[1] : std::string(bytes);
  settings.max_size = parts.back();
  settings.valid_only = size % 2 == 0;
  const trovix::LoadedSettings loaded =
      trovix::parse_remembered_settings(trovix::settings_file_bytes(settings), 6, "f");
  FUZZ_CHECK(loaded.problem.empty());
  FUZZ_CHECK(loaded.settings == settings);
  return 0;
}
