// How every command reads its words: options written "--name VALUE" or
// "--name=VALUE", a "--" after which every word is plain, and the rest plain
// words. Also the one reading of "--services FILE" and "--engines DIR", the
// one loading and reporting of the services and the engines they name, and
// the one "bad arguments" answer.
// No Qt here.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "definitions/loaded_engines.h"
#include "search/engine_list.h"
#include "sites/service_addresses.h"

namespace trovix {

struct Argument {
  enum class Kind { option, word, end_of_options };
  Kind kind = Kind::word;
  std::string_view spelled;                  // as written
  std::string_view name;                     // an option's "--name", before any "="
  std::optional<std::string_view> attached;  // an option's text after "=", when written so
};

// Walks argv[first…] one argument at a time. An option is a word of more
// than two characters starting with "--", until the first "--" (given once,
// as end_of_options); every later argument is a word.
class ArgumentReader {
 public:
  ArgumentReader(int argc, char** argv, int first);
  bool at_end() const { return next_ >= argc_; }
  Argument next();
  // The option's value: its "=VALUE", else the following argument, taken
  // whatever it looks like; empty when the option is the last argument.
  std::optional<std::string_view> value(const Argument& option);
  // The next argument when it is a plain word (not an option, not "--"),
  // left in place; take_word() then takes it. For an option whose value may
  // be left out.
  std::optional<std::string_view> peek_word() const;
  void take_word() { ++next_; }

 private:
  int argc_;
  char** argv_;
  int next_;
  bool options_ended_ = false;
};

// "trovix: MESSAGE" and the pointer to --help on `err`; gives exit code 2.
int bad_arguments(std::ostream& err, std::string_view message);

// What a "--services" with no FILE after it is called.
enum class MissingServicesFile {
  // Where the command takes other valued options: "--services needs a value",
  // as they say.
  needs_a_value,
  // Where --services is all the command takes: "--services needs a file name",
  // also for an empty FILE written apart.
  needs_a_file_name,
  // The window: as needs_a_file_name, except that an empty FILE written apart
  // is passed on (the window reports it as a file that cannot be read).
  window,
};

// Reads the FILE of a "--services" option into `file`. Gives the problem,
// empty when it was read.
std::string read_services_option(ArgumentReader& reader, const Argument& option,
                                 MissingServicesFile missing, std::optional<std::string>& file);

// Reads the DIR of an "--engines" option (a folder of engine definitions)
// into `folder`. Gives the problem, empty when it was read.
std::string read_engines_option(ArgumentReader& reader, const Argument& option,
                                std::optional<std::string>& folder);

// The window's own arguments, argv[1…]: none, or "--services FILE" and
// "--engines DIR", each at most once.
struct WindowArguments {
  std::optional<std::string> services_file;
  std::optional<std::string> engines_folder;  // --engines DIR
  std::string problem;                        // not empty: bad arguments
};
WindowArguments read_window_arguments(int argc, char** argv);

// The FILE of the window's "--services FILE" (or "--services=FILE"), when the
// arguments are the window's and give one.
std::optional<std::string> services_file_argument(int argc, char** argv);

// The engines a command runs with: `engines`, then the definitions of the
// per-user engines folder and of `engines_folder` (--engines DIR). Writes a
// "trovix: " warning to `err` for each folder that cannot be read and each
// definition that is not offered (`trovix engines` lists its problems).
LoadedEngines load_command_engines(const EngineList& engines,
                                   const std::optional<std::string>& engines_folder,
                                   std::ostream& err);

// Loads the services a command runs with (load_services), applies their
// network settings to the process and writes each problem to `err` as a
// "trovix: " warning, in order. A --services file that
// cannot be read at all is bad arguments instead: then the answer is empty,
// and exit code 2 is due (already said on `err`).
// `engines` names the sites [sites] may set.
std::optional<ServiceAddresses> load_command_services(
    const std::optional<std::string>& services_file, std::ostream& err, const EngineList& engines);

}  // namespace trovix
