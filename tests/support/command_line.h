// Runs the command line in this process, as `trovix ARGUMENTS…` would run,
// capturing what it writes and its exit code; and a test fixture that gives
// each test its own empty per-user configuration folder.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "search/engine_list.h"

namespace trovix::testing {

struct CommandLineRun {
  std::optional<int> code;  // empty: the arguments ask for the window
  std::string out;
  std::string err;
};

// argv[0] is "trovix"; the arguments follow it as given. `engines` stands in
// for the program's engines.
CommandLineRun run_trovix(const std::vector<std::string>& arguments,
                          const EngineList& engines = program_engines());

// The whole file, as bytes; empty when it cannot be read.
std::string read_whole_file(const std::string& path);

// The lines of `text`, without their line feeds.
std::vector<std::string> lines_of(const std::string& text);
// The cells of each line of tsv output.
std::vector<std::vector<std::string>> tsv_rows(const std::string& text);

// A temporary folder for the test's files; $XDG_CONFIG_HOME and
// $XDG_DATA_HOME point at its "config" and "data" folders (not created), so
// no file of the machine's user leaks in or is written.
class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes `text` to the file `name` of the folder (making the folders it
  // names) and gives its path.
  std::string write(const std::string& name, const std::string& text) const;
  // The per-user services file the runs would read.
  std::string user_services_file() const { return dir_ + "/config/trovix/services.ini"; }

  std::string dir_;
};

}  // namespace trovix::testing
