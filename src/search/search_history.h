// The search history: the keywords the window's searches started with,
// newest first, no keyword twice, at most 50, offered again by the keyword
// box. It lives in the user's data folder, one keyword to a line; the window
// loads it at start and writes it after each change. While the history is
// switched off nothing is kept. Keywords are UTF-8, as typed. No Qt here.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace trovix {

class SearchHistory {
 public:
  static constexpr std::size_t kLimit = 50;
  // A longer keyword (in UTF-8 bytes) is searched for but not kept.
  static constexpr std::size_t kLongestKeyword = 4096;

  SearchHistory() = default;
  // Starts with `keywords`, newest first (repeats, empty and too long ones
  // dropped, the 50 newest kept).
  explicit SearchHistory(const std::vector<std::string>& keywords);

  const std::vector<std::string>& keywords() const { return keywords_; }
  bool enabled() const { return enabled_; }

  // Each returns true when the kept keywords changed (and the file is to be
  // written), false when nothing changed.
  // `keyword` first, an older copy of it gone, the oldest past 50 dropped.
  // Nothing is kept while switched off, nor an empty or too long keyword.
  bool record(std::string_view keyword);
  bool remove(std::string_view keyword);
  bool clear();
  // Switching off forgets what is kept (clear() tells whether there was any).
  bool set_enabled(bool on);

  // The file's bytes: a first line that names the file, then one escaped
  // keyword a line, newest first.
  std::string file_bytes() const;

 private:
  std::vector<std::string> keywords_;
  bool enabled_ = true;
};

struct LoadedHistory {
  std::vector<std::string> keywords;  // newest first
  // One line for the log when the file could not be used whole (damaged
  // file: no keyword; damaged lines: the others); empty otherwise.
  std::string problem;
};

// The largest history file read; any file the program writes is far smaller.
inline constexpr std::size_t kHistoryFileLimit = 1 << 20;

// Reads the history file. A missing or empty file is an empty history. A
// file that is not one (too large, a folder, unreadable, not UTF-8, without
// the first line) gives no keyword and a problem; it is left as it is.
LoadedHistory load_search_history(const std::filesystem::path& path);
LoadedHistory parse_search_history(std::string_view bytes, const std::string& file_name);

// $XDG_DATA_HOME (or ~/.local/share) + "/trovix/search_history.txt".
std::filesystem::path user_history_path();

}  // namespace trovix
