// Replacing one of the user's files as a whole: the one way every writer of
// the user's files (exports, the services file) puts new bytes in place.
// Messages are UTF-8, for the window. No Qt here.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace trovix {

// A file as a writer read it before: there or not, and its bytes.
struct FileContent {
  bool exists = false;
  std::string bytes;
};

struct ReplaceOptions {
  // When set, the file must still be what it was when read (missing when it
  // was missing); otherwise nothing is written and the result says so.
  std::optional<FileContent> expected_previous;
  // Create the target's missing folders (else a missing folder is an error).
  bool create_folder = false;
};

enum class ReplaceStatus { replaced, changed_meanwhile, failed };

struct ReplaceResult {
  ReplaceStatus status = ReplaceStatus::failed;
  std::string error;  // UTF-8, empty when replaced
  bool ok() const { return status == ReplaceStatus::replaced; }
};

// Writes `bytes` to a temporary file in the target's folder and renames it
// over the target, so an older file stays whole whatever fails. A symbolic
// link (or a chain of them) at `path` is followed and stays; the file it
// ends at is replaced. A loop, a link to nothing, a target that is no plain
// file and a file marked read-only are refused. A replaced file keeps its
// permission bits, a new one gets the usual ones (0666 less the umask). The
// temporary name is short, so any name the file system takes works.
ReplaceResult replace_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                      const ReplaceOptions& options = {});

}  // namespace trovix
