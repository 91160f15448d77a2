#include "cli/engines_command.h"

#include <optional>
#include <string>
#include <string_view>

#include "cli/options.h"
#include "definitions/definition_loader.h"
#include "definitions/loaded_engines.h"

namespace trovix {

namespace {

std::string_view kind_text(EngineKind kind) {
  return kind == EngineKind::torrent ? "torrent index" : "cloud-disk share index";
}

int list_engines(const std::optional<std::string>& engines_folder, std::ostream& out,
                 const EngineList& engines) {
  const std::vector<EngineFolder> folders = engine_folders(engines_folder.value_or(""));
  const LoadedEngines loaded(engines, folders, nullptr);
  bool sound = loaded.folder_problems().empty();
  out << "Built-in engines (--engine N):\n";
  for (const EngineRow* row : loaded.engines().offered())
    out << "  " << loaded.engines().number_of(row) << "  " << row->caption << "  "
        << kind_text(row->kind) << "\n";
  out << "Defined engines (--engine NAME):\n";
  if (loaded.definitions().empty()) out << "  none\n";
  for (const auto& defined : loaded.definitions()) {
    const EngineDefinition& definition = defined->loaded.definition;
    if (defined->offered) {
      out << "  " << definition.name << "  " << definition.caption << "  "
          << kind_text(definition.kind) << "  " << definition.file << "\n";
      continue;
    }
    sound = false;
    out << "  " << (definition.name.empty() ? "?" : definition.name) << "  (not offered)  "
        << definition.file << "\n";
    for (const DefinitionProblem& problem : defined->loaded.problems)
      out << "      " << problem.text() << "\n";
  }
  out << "Engine folders:\n";
  for (const EngineFolder& folder : folders) {
    out << "  " << folder.path;
    for (const DefinitionProblem& problem : loaded.folder_problems())
      if (problem.file == folder.path) out << "  (" << problem.message << ")";
    out << "\n";
  }
  return sound ? 0 : 1;
}

int check_definition(const std::string& file, std::ostream& out, const EngineList& engines) {
  LoadedDefinition loaded = load_definition_file(file);
  if (loaded.ok())
    for (DefinitionProblem& clash : clashes_with_built_in(loaded.definition, engines))
      loaded.problems.push_back(std::move(clash));
  for (const DefinitionProblem& problem : loaded.problems) out << problem.text() << "\n";
  if (!loaded.ok()) return 1;
  out << file << ": no problem found (" << loaded.definition.name << ", "
      << loaded.definition.caption << ")\n";
  return 0;
}

}  // namespace

int run_engines_command(int argc, char** argv, std::ostream& out, std::ostream& err,
                        const EngineList& engines) {
  std::optional<std::string> engines_folder;
  std::optional<std::string> check_file;
  bool check = false;
  ArgumentReader reader(argc, argv, 2);
  while (!reader.at_end()) {
    const Argument arg = reader.next();
    std::string problem;
    if (arg.kind == Argument::Kind::option && arg.name == "--engines") {
      problem = read_engines_option(reader, arg, engines_folder);
    } else if (arg.kind == Argument::Kind::word && !check && arg.spelled == "check") {
      check = true;
    } else if (arg.kind == Argument::Kind::word && check && !check_file) {
      check_file = std::string(arg.spelled);
    } else if (arg.kind == Argument::Kind::end_of_options && check && !check_file) {
      continue;
    } else {
      problem = "unexpected argument \"" + std::string(arg.spelled) + "\"";
    }
    if (!problem.empty()) return bad_arguments(err, problem);
  }
  if (!check) return list_engines(engines_folder, out, engines);
  if (!check_file || check_file->empty())
    return bad_arguments(err, "engines check needs a definition file");
  if (engines_folder) return bad_arguments(err, "engines check reads one file, not --engines");
  const int code = check_definition(*check_file, out, engines);
  out.flush();
  return code;
}

}  // namespace trovix
