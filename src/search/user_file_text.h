// What the search panel's own files (the search history, the remembered
// settings) share: text values kept one to a line, with line breaks and
// backslashes escaped, and a bounded, non-blocking read of a file that may be
// damaged or may be no file at all. Their text is UTF-8, as typed. No Qt here.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace trovix {

// `utf8` as one line of UTF-8 text: "\" becomes "\\", a line feed "\n", a
// carriage return "\r", any other control character and any byte outside a
// whole UTF-8 character "\xHH", so the value never spans lines and a file of
// such lines is always UTF-8.
std::string escape_line(std::string_view utf8);
// The value escape_line made; nothing when `line` holds an escape it never makes.
std::optional<std::string> unescape_line(std::string_view line);

struct UserFileRead {
  bool exists = false;  // something stands at the path
  std::string bytes;    // the file's bytes when it could be read
  std::string problem;  // why it could not, empty when it could or is missing
};

// Reads the file at `path` (a link followed) if it is a plain file of at most
// `limit` bytes. A folder, a pipe or another special file, an unreadable file
// and a larger file give a problem and are not read: a huge file costs
// neither time nor memory.
UserFileRead read_user_file(const std::filesystem::path& path, std::size_t limit);

// $XDG_DATA_HOME (or ~/.local/share) + "/trovix", and $XDG_CONFIG_HOME (or
// ~/.config) + "/trovix"; relative values of the variables are ignored.
std::filesystem::path user_data_folder();
std::filesystem::path user_config_folder();

}  // namespace trovix
