// The search panel's settings that come back at the next start: the checked
// engine, the secondary page's filter (words, size range, 只看有效, 去除重复)
// and the history switch. They live in the user's settings file, an INI file
// beside the services file; the window reads it at start and writes it after
// each change. Text values are UTF-8, as typed. No Qt here.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace trovix {

struct RememberedSettings {
  int engine = 0;            // the offered engine's number (1, 2, …); 0: the window's own choice
  bool all_engines = false;  // "全部引擎" ("engine = all" in the file)
  std::string defined_engine;  // "更多引擎" with the defined engine of this name picked
  std::string filter_words;
  std::string min_size;
  std::string max_size;
  bool valid_only = false;
  bool unique = false;
  bool history = true;  // the search history is kept

  bool operator==(const RememberedSettings&) const = default;
};

std::string settings_file_bytes(const RememberedSettings& settings);

struct LoadedSettings {
  RememberedSettings settings;
  // One line for the log when the file could not be used whole: a damaged
  // file gives the defaults, a damaged value its default; empty otherwise.
  std::string problem;
};

// The largest settings file read; any file the program writes is far smaller.
inline constexpr std::size_t kSettingsFileLimit = 256 * 1024;

// Reads the settings file; `engine_count` is the number of offered engines
// (a number past it no longer names one). A missing file gives the defaults
// and no problem; the file is never changed here.
LoadedSettings load_remembered_settings(const std::filesystem::path& path, int engine_count);
LoadedSettings parse_remembered_settings(std::string_view bytes, int engine_count,
                                         const std::string& file_name);

// $XDG_CONFIG_HOME (or ~/.config) + "/trovix/settings.ini", beside services.ini.
std::filesystem::path user_settings_path();

}  // namespace trovix
