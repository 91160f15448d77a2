/*
 * Implements the helpers declared beside it. run_trovix runs the command line in this process: it
 * builds an argv over strings it owns, calls run_command_line with string streams in place of the
 * real outputs, and returns the exit code and both texts. lines_of and tsv_rows split that
 * captured text. The CommandLineTest fixture makes a fresh temporary folder for each test and
 * points the XDG variables into it. SetUp must run before write or user_services_file, since both
 * build paths on dir_.
 */
#include "support/command_line.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "cli/cli.h"

namespace trovix::testing {

namespace fs = std::filesystem;

CommandLineRun run_trovix(const std::vector<std::string>& arguments, const EngineList& engines) {
  // argv holds pointers into these strings, so storage must stay alive and unchanged until the
  // call returns.
  std::vector<std::string> storage{"trovix"};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& s : storage) argv.push_back(s.data());
  // The null after the last argument keeps the argv[argc] == nullptr convention, while argc counts
  // only the strings.
  argv.push_back(nullptr);
  std::ostringstream out, err;
  CommandLineRun run;
  run.code = run_command_line(static_cast<int>(storage.size()), argv.data(), out, err, engines);
  run.out = out.str();
  run.err = err.str();
  return run;
}

std::string read_whole_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::vector<std::string>> tsv_rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : lines_of(text)) {
    std::vector<std::string> cells;
    std::size_t begin = 0;
    // Example: "a\t\tb" gives "a", "", "b"; a line without a tab is one cell, and a trailing tab
    // adds an empty last cell.
    for (std::size_t tab; (tab = line.find('\t', begin)) != std::string::npos; begin = tab + 1)
      cells.push_back(line.substr(begin, tab - begin));
    cells.push_back(line.substr(begin));
    rows.push_back(cells);
  }
  return rows;
}

void CommandLineTest::SetUp() {
  std::string pattern = (fs::temp_directory_path() / "trovix-cli-XXXXXX").string();
  // mkdtemp fills in the X's inside the buffer itself and creates the folder.
  dir_ = mkdtemp(pattern.data());
  setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
}

void CommandLineTest::TearDown() {
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_DATA_HOME");
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

std::string CommandLineTest::write(const std::string& name, const std::string& text) const {
  std::filesystem::create_directories(std::filesystem::path(dir_ + "/" + name).parent_path());
  std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
  return dir_ + "/" + name;
}

}  // namespace trovix::testing
