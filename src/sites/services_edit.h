// Editing the services file from the program: which file is in use, whether
// a typed address may go into a site list, and the rewrite that changes only
// the keys it is given and keeps everything else of the file byte for byte
// (comments, blank lines, order, unknown sections and keys, line ends).
// Messages are UTF-8, for the window. No Qt here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trovix {

// More addresses than this for one site only slow a dead site's failover.
inline constexpr int kMaxSitesPerList = 100;

// The file a save writes: the --services file when one was given, else the
// per-user file.
std::string services_file_in_use(const std::optional<std::string>& services_file);

// Why `text` cannot be a site address (UTF-8), or nothing when it can.
// Only http:// and https:// addresses with a host, of printable ASCII with
// no blanks or quotes; a host in other letters is refused with the hint to
// write its xn-- form.
std::optional<std::string> address_refusal(std::string_view text);

// The address as an engine joins paths to it: when the engine's built-in
// address `joins_like` ends with "/", one is added, otherwise a trailing one
// goes. An empty `joins_like` (no engine) leaves the address as it is.
std::string site_as_joined(std::string_view joins_like, std::string_view address);

// One key the rewrite sets (value) or removes (no value).
struct KeyChange {
  std::string section;
  std::string key;
  std::optional<std::string> value;
};

// The file's text with each change applied. A key that is there gets the new
// value in place (its spacing and inline comment kept; every line of that
// key when it is written more than once); a removed key loses its lines; a
// key that is not there is added after the last key of its section, or in a
// new section at the end. New lines use the file's line end (CRLF when the
// file has one).
std::string rewrite_services_text(std::string_view text, const std::vector<KeyChange>& changes);

// Why the loader would read `rewritten` differently from what `changes` ask
// (UTF-8), or nothing when it reads each key exactly as asked: the value set,
// or no such key for a removal. A save is refused rather than reported done.
std::optional<std::string> services_rewrite_refusal(std::string_view rewritten,
                                                    const std::vector<KeyChange>& changes);

// The file as it was read, to tell later whether someone changed it since.
struct ServicesSnapshot {
  std::string path;
  bool exists = false;
  bool unreadable = false;  // something stands there that could not be read
  std::string text;
};

ServicesSnapshot read_services_snapshot(const std::string& path);

struct SaveResult {
  bool saved = false;
  std::string error;          // UTF-8, when not saved
  ServicesSnapshot snapshot;  // the file as now on disk, when saved
};

// Applies `changes` to the file read as `read`, unless the file changed on
// disk since or appeared since it was read as missing, or the loader would
// read the result differently (then nothing is written and the error says
// so). The file is replaced whole through
// replace_file_atomically: a symbolic link stays and its target gets the new
// text, the mode is kept, the folder and the file are created when missing,
// a file that may not be written is refused.
SaveResult save_services_file(const ServicesSnapshot& read, const std::vector<KeyChange>& changes);

}  // namespace trovix
