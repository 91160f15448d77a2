/*
 * Implements "trovix engines". Without "check", it lists the offered built-in engines, every
 * loaded definition and the engine folders, and exits 1 when a definition is not offered or a
 * folder has a problem. With "check FILE", it loads that one definition, adds its clashes with
 * built-in engines and prints every problem. With --page it also reads a saved result page through
 * the definition and prints the rows as tab-separated lines. run_engines_command parses every word
 * before calling list_engines or check_definition, so any argument error is exit 2 before anything
 * is loaded or printed.
 */
#include "cli/engines_command.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "definitions/defined_engine.h"
#include "definitions/definition_loader.h"
#include "definitions/loaded_engines.h"

namespace trovix {

namespace {

std::string_view kind_text(EngineKind kind) {
  return kind == EngineKind::torrent ? "torrent index" : "cloud-disk share index";
}

// `sound` starts from whether the folders loaded without problems, and every definition not
// offered clears it; it becomes the exit code.
int list_engines(const std::optional<std::string>& engines_folder, std::ostream& out,
                 const EngineList& engines) {
  // An empty string stands for "no --engines given"; engine_folders is asked either way, so the
  // per-user folder is always among the folders.
  const std::vector<EngineFolder> folders = engine_folders(engines_folder.value_or(""));
  const LoadedEngines loaded(engines, folders);
  bool sound = loaded.folder_problems().empty();
  out << "Built-in engines (--engine N):\n";
  for (const EngineRow* row : loaded.engines().offered())
    out << "  " << loaded.engines().number_of(row) << "  " << row->caption << "  "
        << kind_text(row->kind) << "\n";
  out << "Defined engines (--engine NAME):\n";
  if (loaded.definitions().empty()) out << "  none\n";
  // An offered definition prints its name, caption, kind and file. One not offered prints "?" for
  // an empty name and then each of its problems, indented.
  for (const auto& defined : loaded.definitions()) {
    const EngineDefinition& definition = defined->loaded.definition;
    if (defined->offered()) {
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
    // Folder problems are matched to folders by path, so each folder line carries the messages
    // whose file is that folder. A folder with none prints its path alone.
    for (const DefinitionProblem& problem : loaded.folder_problems())
      if (problem.file == folder.path) out << "  (" << problem.message << ")";
    out << "\n";
  }
  return sound ? 0 : 1;
}

// A saved result page is read whole; no real page comes near this.
constexpr std::size_t kMaxSavedPage = 64 * 1024 * 1024;

// The file's bytes, empty when it cannot be read (`problem` says why).
std::optional<std::string> read_saved_page(const std::string& path, std::string& problem) {
  // The error_code overloads keep is_regular_file and exists from throwing on unreadable paths.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    // exists is asked only after the regular-file test failed, to tell a directory or device apart
    // from a missing path.
    problem = std::filesystem::exists(path, error) ? "not a regular file" : "no such file";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  // The buffer is one byte larger than the limit, so a read that fills it proves the file is over
  // 64 MiB without asking its size first. For example, a file 10 bytes over the limit reads
  // kMaxSavedPage + 1 bytes and is refused.
  std::string bytes(kMaxSavedPage + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file shorter than the buffer sets both eofbit and failbit, which is the normal outcome here;
  // only a failure without end-of-file counts as a read error.
  if (!in && !in.eof()) {
    problem = "cannot be read";
    return std::nullopt;
  }
  // gcount trims the zero-filled buffer to the bytes actually read.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (bytes.size() > kMaxSavedPage) {
    problem = "larger than 64 MiB";
    return std::nullopt;
  }
  return bytes;
}

// One tab-separated line; tabs and line breaks inside a cell become blanks.
void write_tsv_line(const std::vector<std::string>& cells, std::ostream& out) {
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out << '\t';
    // Cells are copied byte by byte, so multibyte UTF-8 passes unchanged; only these three control
    // bytes are replaced.
    for (const char c : cells[i]) out << (c == '\t' || c == '\n' || c == '\r' ? ' ' : c);
  }
  out << '\n';
}

// The rows the definition reads from a saved result page, as the search
// command prints them: the column titles, then one numbered line per hit.
void write_saved_page_rows(const EngineDefinition& definition, const std::string& page_file,
                           std::string_view bytes, const std::optional<std::string>& keyword,
                           std::ostream& out, std::ostream& err) {
  // The definition's first site serves as the page's address (empty when it lists none), and a
  // missing --keyword is passed as empty.
  const SavedPageRows read = rows_of_saved_page(
      definition, bytes, definition.sites.empty() ? "" : definition.sites[0], keyword.value_or(""));
  // The header is "ID", then each column's header, in the same order as the row cells that follow
  // the running number.
  std::vector<std::string> header{"ID"};
  for (const ColumnDefinition& column : definition.columns) header.push_back(column.header);
  write_tsv_line(header, out);
  int number = 0;
  for (const std::vector<std::string>& row : read.rows) {
    // Hits are numbered from 1, as the search command numbers them.
    std::vector<std::string> cells{std::to_string(++number)};
    cells.insert(cells.end(), row.begin(), row.end());
    write_tsv_line(cells, out);
  }
  // The summary goes to err so that out holds only the tab-separated table.
  err << "trovix: " << page_file << (keyword ? " (saved for \"" + *keyword + "\")" : "") << ": "
      << read.rows.size() << (read.rows.size() == 1 ? " row" : " rows");
  // The count is reported only for a definition that has a count pattern, as "not found" when the
  // page gave no text for it.
  if (!definition.count_pattern.empty())
    err << "; count " << (read.count_text.empty() ? "not found" : "\"" + read.count_text + "\"");
  if (read.nothing_found) err << "; the nothing-found phrase is there";
  err << "\n";
  if (read.stopped_at_limit)
    err << "trovix: a pattern reached the matcher's limits on this page: the rows after that "
           "point are missing\n";
  if (!definition.follow_ups.empty())
    err << "trovix: nothing is fetched for a saved page: a follow-up's cell shows the address it "
           "would fetch\n";
}

int check_definition(const std::string& file, const std::optional<std::string>& page_file,
                     const std::optional<std::string>& keyword, std::ostream& out,
                     std::ostream& err, const EngineList& engines) {
  // The saved page is read before the definition, so a bad --page path is exit 2 even when the
  // definition itself has problems.
  std::optional<std::string> page;
  if (page_file) {
    std::string problem;
    page = read_saved_page(*page_file, problem);
    if (!page) return bad_arguments(err, *page_file + ": " + problem);
  }
  LoadedDefinition loaded = load_definition_file(file);
  // Clashes with built-in engines are looked for only in a definition that loaded ok. They join
  // its problem list, so they print with the rest.
  if (loaded.ok())
    for (DefinitionProblem& clash : clashes_with_built_in(loaded.definition, engines))
      loaded.problems.push_back(std::move(clash));
  for (const DefinitionProblem& problem : loaded.problems) out << problem.text() << "\n";
  // A definition that is not ok prints no rows, even with --page.
  if (!loaded.ok()) return 1;
  if (page) {
    write_saved_page_rows(loaded.definition, *page_file, *page, keyword, out, err);
    return 0;
  }
  out << file << ": no problem found (" << loaded.definition.name << ", "
      << loaded.definition.caption << ")\n";
  return 0;
}

}  // namespace

int run_engines_command(int argc, char** argv, std::ostream& out, std::ostream& err,
                        const EngineList& engines) {
  std::optional<std::string> engines_folder;
  std::optional<std::string> check_file;
  std::optional<std::string> page_file;
  std::optional<std::string> keyword;
  bool check = false;
  // Reading starts at argv[2], after the word "engines".
  ArgumentReader reader(argc, argv, 2);
  while (!reader.at_end()) {
    const Argument arg = reader.next();
    std::string problem;
    // --engines is accepted anywhere while reading and rejected later if "check" was given.
    if (arg.kind == Argument::Kind::option && arg.name == "--engines") {
      problem = read_engines_option(reader, arg, engines_folder);
    } else if (arg.kind == Argument::Kind::option && check &&
               (arg.name == "--page" || arg.name == "--keyword")) {
      std::optional<std::string>& value = arg.name == "--page" ? page_file : keyword;
      const std::optional<std::string_view> given = reader.value(arg);
      // An empty value, whether "--page=" or an empty following word, is refused like a missing
      // one. A second --page or --keyword is refused rather than overriding the first.
      if (!given || given->empty())
        problem = std::string(arg.name) + " needs a value";
      else if (value)
        problem = std::string(arg.name) + " is given twice";
      else
        value = std::string(*given);
    } else if (arg.kind == Argument::Kind::word && !check && arg.spelled == "check") {
      check = true;
    } else if (arg.kind == Argument::Kind::word && check && !check_file) {
      check_file = std::string(arg.spelled);
    } else if (arg.kind == Argument::Kind::end_of_options) {
      continue;
    } else {
      problem = "unexpected argument \"" + std::string(arg.spelled) + "\"";
    }
    if (!problem.empty()) return bad_arguments(err, problem);
  }
  if (!check) return list_engines(engines_folder, out, engines);
  // An empty word given as the file counts as no file.
  if (!check_file || check_file->empty())
    return bad_arguments(err, "engines check needs a definition file");
  if (engines_folder) return bad_arguments(err, "engines check reads one file, not --engines");
  if (keyword && !page_file) return bad_arguments(err, "--keyword goes with --page");
  const int code = check_definition(*check_file, page_file, keyword, out, err, engines);
  // The report is flushed before the exit code goes back.
  out.flush();
  return code;
}

}  // namespace trovix
