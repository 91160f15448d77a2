/*
 * Writes and reads the search panel's remembered settings as a small INI text. settings_file_bytes
 * puts out a fixed comment line, a [search] section and a [filter] section, with text values
 * escaped one per line. parse_remembered_settings walks the bytes line by line, tracking the
 * current section. It sets each key it knows and, for each line it cannot use, records a problem
 * and leaves that setting at its default. load_remembered_settings reads the file, capped at
 * kSettingsFileLimit, and hands its bytes on; a read failure gives the defaults.
 */
#include "search/remembered_settings.h"

#include <charconv>
#include <optional>
#include <vector>

#include "search/user_file_text.h"
#include "web/text_ops.h"

namespace trovix {

namespace {

// The written file begins with this line, which starts with '#', so the parser skips it on
// reading.
constexpr std::string_view kFirstLine = "# Trovix remembered settings (written by the program)";

// Strips only spaces and tabs; a trailing '\r' is removed separately before this is called.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The match is exact and case-sensitive: "On" or "yes" gives nullopt, so the caller reports the
// line and keeps the default.
std::optional<bool> read_switch(std::string_view value) {
  if (value == "on" || value == "true" || value == "1") return true;
  if (value == "off" || value == "false" || value == "0") return false;
  return std::nullopt;
}

// Text values keep their blanks: they are written escaped after "= ".
std::string_view text_value(std::string_view line, std::size_t equals) {
  // The value is taken from the untrimmed line and loses only the one space the writer puts after
  // "=": "words =  a b " yields " a b ".
  std::string_view value = line.substr(equals + 1);
  if (value.starts_with(' ')) value.remove_prefix(1);
  return value;
}

}  // namespace

// When all_engines is set, "engine = all" is written in place of the number, so the number is not
// kept in the file.
std::string settings_file_bytes(const RememberedSettings& settings) {
  const auto on_off = [](bool on) { return on ? "on" : "off"; };
  std::string bytes(kFirstLine);
  bytes += "\n[search]\nengine = " +
           (settings.all_engines ? std::string("all") : std::to_string(settings.engine));
  bytes += "\ndefined_engine = " + escape_line(settings.defined_engine);
  bytes += std::string("\nhistory = ") + on_off(settings.history);
  bytes += "\n\n[filter]\nwords = " + escape_line(settings.filter_words);
  bytes += "\nmin_size = " + escape_line(settings.min_size);
  bytes += "\nmax_size = " + escape_line(settings.max_size);
  bytes += std::string("\nvalid_only = ") + on_off(settings.valid_only);
  bytes += std::string("\nunique = ") + on_off(settings.unique) + "\n";
  return bytes;
}

LoadedSettings parse_remembered_settings(std::string_view bytes, int engine_count,
                                         const std::string& file_name) {
  LoadedSettings loaded;
  // Empty input yields the defaults with no problem.
  if (bytes.empty()) return loaded;
  // One invalid byte rejects the whole file, so no line is read.
  if (!valid_utf8(bytes)) {
    loaded.problem = file_name + ": not UTF-8 text; the settings start as they are by default";
    return loaded;
  }
  // A reference into `loaded`: every good line sets its value here, so values read before a bad
  // line stay set.
  RememberedSettings& settings = loaded.settings;
  std::vector<std::string> problems;  // "line N: …"
  // Empty until the first header: a key above any header is reported as "unknown key [] key".
  std::string section;
  int line_number = 0;
  std::size_t at = 0;
  while (at < bytes.size()) {
    ++line_number;
    // With no newline left, find gives npos and min clamps it to the size, so a last line without
    // '\n' is still read. For "a=1", end is 3 and `at` becomes 4, which ends the loop.
    const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
    std::string_view line = bytes.substr(at, end - at);
    at = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::string_view bare = trimmed(line);
    // Blank and comment lines are still counted, so the numbers in problems match the file's
    // lines.
    if (bare.empty() || bare.front() == '#' || bare.front() == ';') continue;
    const auto complain = [&](const std::string& what) {
      problems.push_back("line " + std::to_string(line_number) + ": " + what);
    };
    if (bare.front() == '[') {
      if (bare.back() != ']') {
        complain("broken section line");
        // "?" matches no section, so each key under a broken header is reported as unknown instead
        // of landing in the section before it.
        section = "?";
      } else {
        section = std::string(trimmed(bare.substr(1, bare.size() - 2)));
      }
      continue;
    }
    // The first '=' splits the line, so a text value may itself contain '='. A repeated key
    // overwrites the earlier value.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      complain("no \"=\"");
      continue;
    }
    const std::string key(trimmed(line.substr(0, equals)));
    const std::string_view value = trimmed(line.substr(equals + 1));
    const std::string where = "[" + section + "] " + key;
    // "all" is tested before the numeric branch, which would otherwise reject it.
    if (section == "search" && key == "engine" && value == "all") {
      settings.all_engines = true;
    } else if (section == "search" && key == "defined_engine") {
      // A name no definition has any more is no damage: the window keeps its own choice.
      if (std::optional<std::string> name = unescape_line(text_value(line, equals)))
        settings.defined_engine = std::move(*name);
      else
        complain(where + " holds a broken escape");
    } else if (section == "search" && key == "engine") {
      int number = -1;
      const auto [end_of_number, error] =
          std::from_chars(value.data(), value.data() + value.size(), number);
      // from_chars must consume the whole value and the number must lie in 0..engine_count. With 5
      // engines, "6", "3x" and "-1" are each rejected, while "0" is kept and means the window's
      // own choice.
      if (error != std::errc() || end_of_number != value.data() + value.size() || number < 0 ||
          number > engine_count)
        complain(where + " = " + std::string(value) + " names no engine");
      else
        settings.engine = number;
    } else if (section == "search" && key == "history") {
      if (const std::optional<bool> on = read_switch(value))
        settings.history = *on;
      else
        complain(where + " = " + std::string(value) + " is neither on nor off");
    } else if (section == "filter" && (key == "valid_only" || key == "unique")) {
      if (const std::optional<bool> on = read_switch(value))
        (key == "unique" ? settings.unique : settings.valid_only) = *on;
      else
        complain(where + " = " + std::string(value) + " is neither on nor off");
    } else if (section == "filter" && (key == "words" || key == "min_size" || key == "max_size")) {
      std::optional<std::string> text = unescape_line(text_value(line, equals));
      if (!text)
        complain(where + " holds a broken escape");
      else
        (key == "words"      ? settings.filter_words
         : key == "min_size" ? settings.min_size
                             : settings.max_size) = std::move(*text);
    } else {
      // A known key under the wrong section also lands here.
      complain("unknown key " + where);
    }
  }
  if (!problems.empty()) {
    loaded.problem = file_name + ": " + problems.front() + " (left at its default)";
    if (problems.size() > 1)
      loaded.problem += ", and " + std::to_string(problems.size() - 1) + " more such line(s)";
  }
  return loaded;
}

LoadedSettings load_remembered_settings(const std::filesystem::path& path, int engine_count) {
  const UserFileRead read = read_user_file(path, kSettingsFileLimit);
  if (!read.problem.empty())
    return {{},
            path.string() + ": " + read.problem + "; the settings start as they are by default"};
  return parse_remembered_settings(read.bytes, engine_count, path.string());
}

// The settings file sits in the user's config folder, beside the services file.
std::filesystem::path user_settings_path() { return user_config_folder() / "settings.ini"; }

}  // namespace trovix
