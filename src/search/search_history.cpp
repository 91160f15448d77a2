/*
 * Keeps a newest-first list of keywords with no repeats and at most kLimit entries, and turns it
 * to and from a text file. The file's first line must equal kFirstLine exactly, and each later
 * line holds one escaped keyword. Loading checks UTF-8 and that header, skips empty lines, and
 * drops lines that fail to unescape or are too long. It then rebuilds the list through the
 * constructor, so loaded keywords obey the same rules as record(). Any trouble is reported as one
 * problem line.
 */
#include "search/search_history.h"

#include <algorithm>

#include "search/user_file_text.h"
#include "web/text_ops.h"

namespace trovix {

namespace {

constexpr std::string_view kFirstLine = "# Trovix search history: one keyword a line, newest first";

}  // namespace

SearchHistory::SearchHistory(const std::vector<std::string>& keywords) {
  // Records from oldest to newest, so each later record() moves the newer copy to the front:
  // {"a","b","a"} records "a", then "b", then "a", and gives {"a","b"}.
  for (auto it = keywords.rbegin(); it != keywords.rend(); ++it) record(*it);
}

bool SearchHistory::record(std::string_view keyword) {
  if (!enabled_ || keyword.empty() || keyword.size() > kLongestKeyword) return false;
  // Recording the current newest keyword again changes nothing, so the file is not rewritten.
  if (!keywords_.empty() && keywords_.front() == keyword) return false;
  const auto older = std::find(keywords_.begin(), keywords_.end(), keyword);
  if (older != keywords_.end()) keywords_.erase(older);
  keywords_.insert(keywords_.begin(), std::string(keyword));
  // At most one entry is past the limit here, because only one was inserted.
  if (keywords_.size() > kLimit) keywords_.resize(kLimit);
  return true;
}

bool SearchHistory::remove(std::string_view keyword) {
  const auto found = std::find(keywords_.begin(), keywords_.end(), keyword);
  if (found == keywords_.end()) return false;
  keywords_.erase(found);
  return true;
}

bool SearchHistory::clear() {
  if (keywords_.empty()) return false;
  keywords_.clear();
  return true;
}

bool SearchHistory::set_enabled(bool on) {
  enabled_ = on;
  // Switching on never changes the kept keywords, so it reports no change.
  return on ? false : clear();
}

std::string SearchHistory::file_bytes() const {
  std::string bytes(kFirstLine);
  bytes += '\n';
  for (const std::string& keyword : keywords_) {
    bytes += escape_line(keyword);
    bytes += '\n';
  }
  return bytes;
}

LoadedHistory parse_search_history(std::string_view bytes, const std::string& file_name) {
  LoadedHistory loaded;
  if (bytes.empty()) return loaded;
  const auto damaged = [&](const std::string& why) {
    loaded.problem = file_name + ": " + why + "; the search history starts empty";
    return loaded;
  };
  if (!valid_utf8(bytes)) return damaged("not UTF-8 text");
  const std::size_t first_end = bytes.find('\n');
  std::string_view first = bytes.substr(0, first_end);
  // Accepts a header ending in CRLF as well as in LF.
  if (first.ends_with('\r')) first.remove_suffix(1);
  if (first != kFirstLine) return damaged("not a search history (its first line is wrong)");

  int skipped = 0;
  int first_skipped = 0;
  int line_number = 1;
  // A file that is only the header, with no newline, starts at the end, so the loop is skipped.
  std::size_t at = first_end == std::string_view::npos ? bytes.size() : first_end + 1;
  std::vector<std::string> keywords;
  while (at < bytes.size()) {
    ++line_number;
    // The last line may lack a newline: find gives npos, min clamps it to the size, and at then
    // passes the end, which ends the loop.
    const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
    std::string_view line = bytes.substr(at, end - at);
    at = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) continue;
    std::optional<std::string> keyword = unescape_line(line);
    if (!keyword || keyword->size() > SearchHistory::kLongestKeyword) {
      if (skipped++ == 0) first_skipped = line_number;
      continue;
    }
    keywords.push_back(std::move(*keyword));
  }
  // The rebuild removes repeats, keeping the copy nearest the top, and cuts the list to the newest
  // kLimit.
  loaded.keywords = SearchHistory(keywords).keywords();
  if (skipped > 0)
    loaded.problem = file_name + ":" + std::to_string(first_skipped) + ": " +
                     std::to_string(skipped) + " damaged line(s) skipped";
  return loaded;
}

LoadedHistory load_search_history(const std::filesystem::path& path) {
  const UserFileRead read = read_user_file(path, kHistoryFileLimit);
  if (!read.problem.empty())
    return {{}, path.string() + ": " + read.problem + "; the search history starts empty"};
  return parse_search_history(read.bytes, path.string());
}

std::filesystem::path user_history_path() { return user_data_folder() / "search_history.txt"; }

}  // namespace trovix
