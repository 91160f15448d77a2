// Reads QR codes back from a picture file with zbarimg (Debian's zbar-tools),
// so that a test shows a code scans to its text as a phone would.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

namespace trovix::testing {

inline constexpr const char* kZbarimg = "/usr/bin/zbarimg";

inline bool code_scanner_installed() { return ::access(kZbarimg, X_OK) == 0; }

// The bytes of the one code zbarimg finds in the picture at `path` (PNG, PGM,
// any format it reads), unconverted; nothing when it finds none. `path` must
// not hold a single quote.
inline std::optional<std::string> scanned_code(const std::string& path) {
  const std::string command =
      std::string(kZbarimg) + " --quiet --raw --nodbus -Sbinary '" + path + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, n);
  const int status = ::pclose(pipe);
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  // zbarimg ends each code's bytes with a line feed of its own.
  if (output.ends_with('\n')) output.pop_back();
  return output;
}

}  // namespace trovix::testing
