#include "cli/options.h"

#include "search/engine_sites.h"
#include "sites/services_file.h"

namespace trovix {

ArgumentReader::ArgumentReader(int argc, char** argv, int first)
    : argc_(argc), argv_(argv), next_(first) {}

Argument ArgumentReader::next() {
  Argument argument;
  argument.spelled = argv_[next_++];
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
  if (option.attached) return option.attached;
  if (at_end()) return std::nullopt;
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
  const bool empty_passed_on = missing == MissingServicesFile::window && !option.attached;
  if (value->empty() && !empty_passed_on) return no_file_name;
  file = std::string(*value);
  return {};
}

WindowArguments read_window_arguments(int argc, char** argv) {
  WindowArguments window;
  ArgumentReader reader(argc, argv, 1);
  if (reader.at_end()) return window;
  const Argument first = reader.next();
  if (first.kind != Argument::Kind::option || first.name != "--services") {
    window.problem = "unknown command \"" + std::string(first.spelled) + "\"";
    return window;
  }
  window.problem =
      read_services_option(reader, first, MissingServicesFile::window, window.services_file);
  if (window.problem.empty() && !reader.at_end())
    window.problem = "unexpected argument \"" + std::string(reader.next().spelled) + "\"";
  return window;
}

std::optional<std::string> services_file_argument(int argc, char** argv) {
  const WindowArguments window = read_window_arguments(argc, argv);
  if (!window.problem.empty()) return std::nullopt;
  return window.services_file;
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
  apply_network_settings(network_settings_of(loaded));
  return std::move(loaded.addresses);
}

}  // namespace trovix
