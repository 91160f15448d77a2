/*
 * The argument reading every command shares. ArgumentReader classifies each argv entry as an
 * option, a plain word or the "--" marker and hands out values on demand; a command loops over
 * next() and calls value() only for options that take one. The --services and --engines readers,
 * the window's argument check and the loaders that report services and engine problems on err are
 * built on it. All of them report bad arguments as "trovix: MESSAGE" with exit code 2.
 */
#include "cli/options.h"

#include "search/engine_sites.h"
#include "sites/services_file.h"

namespace trovix {

ArgumentReader::ArgumentReader(int argc, char** argv, int first)
    : argc_(argc), argv_(argv), next_(first) {}

Argument ArgumentReader::next() {
  Argument argument;
  // next_ advances before the argument is classified; callers must check at_end() first.
  argument.spelled = argv_[next_++];
  // After "--", every argument is a word, even another "--" or "--x".
  if (options_ended_) return argument;
  if (argument.spelled == "--") {
    options_ended_ = true;
    argument.kind = Argument::Kind::end_of_options;
  } else if (argument.spelled.starts_with("--") && argument.spelled.size() > 2) {
    argument.kind = Argument::Kind::option;
    argument.name = argument.spelled;
    if (const auto equals = argument.spelled.find('='); equals != std::string_view::npos) {
      argument.name = argument.spelled.substr(0, equals);
      argument.attached = argument.spelled.substr(equals + 1);
    }
  }
  return argument;
}

std::optional<std::string_view> ArgumentReader::value(const Argument& option) {
  // An attached value wins, so "--services=" never consumes the following argument.
  if (option.attached) return option.attached;
  if (at_end()) return std::nullopt;
  // The following argument is taken even when it starts with "--".
  return std::string_view(argv_[next_++]);
}

std::optional<std::string_view> ArgumentReader::peek_word() const {
  if (at_end()) return std::nullopt;
  const std::string_view word = argv_[next_];
  if (!options_ended_ && word.starts_with("--")) return std::nullopt;
  return word;
}

int bad_arguments(std::ostream& err, std::string_view message) {
  err << "trovix: " << message << "\n"
      << "Try 'trovix --help'.\n";
  return 2;
}

std::string read_services_option(ArgumentReader& reader, const Argument& option,
                                 MissingServicesFile missing, std::optional<std::string>& file) {
  const std::string no_file_name = "--services needs a file name";
  const std::optional<std::string_view> value = reader.value(option);
  if (!value)
    return missing == MissingServicesFile::needs_a_value ? "--services needs a value"
                                                         : no_file_name;
  // Only the window passes an empty FILE on, and only when it is a separate argument: "--services
  // ''" reaches `file`, while "--services=" is refused.
  const bool empty_passed_on = missing == MissingServicesFile::window && !option.attached;
  if (value->empty() && !empty_passed_on) return no_file_name;
  file = std::string(*value);
  return {};
}

std::string read_engines_option(ArgumentReader& reader, const Argument& option,
                                std::optional<std::string>& folder) {
  const std::optional<std::string_view> value = reader.value(option);
  if (!value || value->empty()) return "--engines needs a folder name";
  if (folder) return "--engines is given twice";
  folder = std::string(*value);
  return {};
}

WindowArguments read_window_arguments(int argc, char** argv) {
  WindowArguments window;
  ArgumentReader reader(argc, argv, 1);
  // The loop stops at the first problem. `first` marks argv[1], which is reported as an unknown
  // command rather than an unexpected argument.
  for (bool first = true; !reader.at_end() && window.problem.empty(); first = false) {
    const Argument arg = reader.next();
    // A second --services skips this branch and is reported as an unexpected argument.
    if (arg.kind == Argument::Kind::option && arg.name == "--services" && !window.services_file) {
      window.problem =
          read_services_option(reader, arg, MissingServicesFile::window, window.services_file);
    } else if (arg.kind == Argument::Kind::option && arg.name == "--engines") {
      // A second --engines is refused as given twice by read_engines_option.
      window.problem = read_engines_option(reader, arg, window.engines_folder);
    } else if (first) {
      window.problem = "unknown command \"" + std::string(arg.spelled) + "\"";
    } else {
      window.problem = "unexpected argument \"" + std::string(arg.spelled) + "\"";
    }
  }
  return window;
}

std::optional<std::string> services_file_argument(int argc, char** argv) {
  const WindowArguments window = read_window_arguments(argc, argv);
  // Bad window arguments give the same empty answer as no --services.
  if (!window.problem.empty()) return std::nullopt;
  return window.services_file;
}

LoadedEngines load_command_engines(const EngineList& engines,
                                   const std::optional<std::string>& engines_folder,
                                   std::ostream& err) {
  LoadedEngines loaded(engines, engine_folders(engines_folder.value_or("")));
  for (const DefinitionProblem& problem : loaded.folder_problems())
    err << "trovix: " << problem.text() << "\n";
  // A definition that is not offered is reported with its problem count only, pointing to "trovix
  // engines check" for the details.
  for (const auto& defined : loaded.definitions())
    if (!defined->offered())
      err << "trovix: " << defined->loaded.definition.file
          << ": not offered: " << defined->loaded.problems.size()
          << (defined->loaded.problems.size() == 1 ? " problem" : " problems")
          << " (trovix engines check " << defined->loaded.definition.file << ")\n";
  return loaded;
}

std::optional<ServiceAddresses> load_command_services(
    const std::optional<std::string>& services_file, std::ostream& err, const EngineList& engines) {
  LoadedServices loaded = load_services(services_file, site_defaults(engines));
  for (const ConfigProblem& problem : loaded.problems) {
    if (problem.line == 0 && services_file && problem.file == *services_file) {
      bad_arguments(err, describe(problem));
      return std::nullopt;
    }
    err << "trovix: " << describe(problem) << "\n";
  }
  // The network settings are applied only once no fatal problem was found.
  apply_network_settings(network_settings_of(loaded));
  return std::move(loaded.addresses);
}

}  // namespace trovix
