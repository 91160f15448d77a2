/*
 * Keeps a text value on one line by escaping it, and turns such a line back into the value. It
 * reads a user file only when it is a plain file within a size limit. It also finds the per-user
 * data and settings folders from the XDG variables or the home folder.
 */
#include "search/user_file_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "sites/service_addresses.h"
#include "web/text_ops.h"

namespace trovix {

namespace {

// -1 marks a character that is not a hexadecimal digit, which makes unescape_line reject the line.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::filesystem::path xdg_folder(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  // Only an absolute value counts; an unset, empty or relative variable falls back to the home
  // folder plus `fallback`.
  const std::filesystem::path base = (value != nullptr && value[0] == '/')
                                         ? std::filesystem::path(value)
                                         : std::filesystem::path(home_folder()) / fallback;
  return base / "trovix";
}

}  // namespace

std::string escape_line(std::string_view utf8) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(utf8.size());
  const auto escape_byte = [&out](unsigned char byte) {
    out += "\\x";
    out += hex[byte >> 4];
    out += hex[byte & 0xF];
  };
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (byte < 0x20 || byte == 0x7F) {
      escape_byte(byte);
    } else if (byte < 0x80) {
      out += c;
    } else {
      // A byte outside a whole UTF-8 character is written as an escape, so the
      // file stays UTF-8 text and the value comes back byte for byte.
      const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
      if (length > 1 && valid_utf8(utf8.substr(i, length))) {
        out.append(utf8.substr(i, length));
        // Skips the character's remaining bytes; the loop's ++i steps past the last one.
        i += length - 1;
      } else {
        escape_byte(byte);
      }
    }
  }
  return out;
}

std::optional<std::string> unescape_line(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\\') {
      out += line[i];
      continue;
    }
    // A backslash at the very end has nothing to escape, so the line is rejected.
    if (++i >= line.size()) return std::nullopt;
    switch (line[i]) {
      case '\\':
        out += '\\';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 'x': {
        // Both digits must lie inside the line. For "\x4" (3 characters) i is 1 and i + 2 is 3, so
        // the line is rejected.
        if (i + 2 >= line.size()) return std::nullopt;
        const int high = hex_digit(line[i + 1]);
        const int low = hex_digit(line[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // The two digits make one byte: "4F" gives 4 * 16 + 15 = 79.
        out += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return out;
}

UserFileRead read_user_file(const std::filesystem::path& path, std::size_t limit) {
  UserFileRead read;
  // Non-blocking, so a pipe standing at the path cannot hold the start.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int error = errno;
    // A missing file leaves exists false and problem empty, so the caller sees no file and no
    // fault.
    if (error == ENOENT) return read;
    read.exists = true;
    read.problem = std::string("cannot be read: ") + std::strerror(error);
    return read;
  }
  read.exists = true;
  struct stat info {};
  // fstat works on the descriptor already opened, so the check covers the same file that is read.
  // If fstat fails, info stays zeroed, S_ISDIR is false and the message is "not a plain file".
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    read.problem = S_ISDIR(info.st_mode) ? "is a folder, not a file" : "is not a plain file";
    return read;
  }
  // The size is checked before any byte is read, so an oversized file costs no memory.
  if (static_cast<unsigned long long>(info.st_size) > limit) {
    ::close(fd);
    read.problem = "is too large (" + std::to_string(info.st_size) + " bytes, at most " +
                   std::to_string(limit) + ")";
    return read;
  }
  std::string bytes;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      read.problem = std::string("cannot be read: ") + std::strerror(errno);
      ::close(fd);
      return read;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    // The file may grow while it is read.
    if (bytes.size() > limit) {
      ::close(fd);
      read.problem = "is too large (more than " + std::to_string(limit) + " bytes)";
      return read;
    }
  }
  ::close(fd);
  read.bytes = std::move(bytes);
  return read;
}

// With XDG_DATA_HOME unset this is home_folder()'s result + ".local/share/trovix".
std::filesystem::path user_data_folder() { return xdg_folder("XDG_DATA_HOME", ".local/share"); }

std::filesystem::path user_config_folder() { return xdg_folder("XDG_CONFIG_HOME", ".config"); }

}  // namespace trovix
