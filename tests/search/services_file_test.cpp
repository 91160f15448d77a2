// load_services: the defaults, the per-user file over them, the named file
// over both, and the problems of each in that order.
#include "search/services_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "search/engine_sites.h"
#include "search/engines/engines.h"

namespace trovix {
namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary directory, which serves both as the per-user config home and as
// the place for named files, so no test reads the real user's settings.
class ServicesFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "trovix-services-file-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, which is why the pattern is a mutable string
    // rather than a literal.
    dir_ = mkdtemp(pattern.data());
    // load_services finds the per-user file (trovix/services.ini) under this directory.
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  }
  void TearDown() override {
    // Cleared so later tests and the process do not see a deleted directory, and removal errors
    // are ignored instead of throwing.
    unsetenv("XDG_CONFIG_HOME");
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::string write(const std::string& name, const std::string& text) const {
    fs::create_directories(fs::path(dir_ + "/" + name).parent_path());
    // Binary mode keeps the "\n" endings exactly as written, so the line numbers in problems match
    // the counts in the tests.
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    return dir_ + "/" + name;
  }
  std::string dir_;
};

TEST_F(ServicesFile, NamedFileOverridesTheUserFileWhichOverridesTheDefaults) {
  const ServiceAddresses defaults = default_service_addresses();
  // With no named file and no user file written yet, the result is exactly the defaults with no
  // problems.
  const LoadedServices bare = load_services(std::nullopt);
  EXPECT_TRUE(bare.problems.empty());
  EXPECT_EQ(bare.addresses.sites, defaults.sites);

  const std::string user = write("trovix/services.ini",
                                 "[sites]\nengine1 = http://user.test/e1/\n"
                                 "engine2 = http://user.test/e2/\nnonsense\n");
  const std::string named = write("named.ini",
                                  "[sites]\nengine2 = http://named.test/e2/\n"
                                  "[network]\ntimeout_seconds = x\n");
  const LoadedServices both = load_services(named);
  EXPECT_EQ(both.addresses.site_addresses("engine1"),
            std::vector<std::string>{"http://user.test/e1/"});
  EXPECT_EQ(both.addresses.site_addresses("engine2"),
            std::vector<std::string>{"http://named.test/e2/"});
  EXPECT_EQ(both.addresses.site_addresses("engine3"), defaults.site_addresses("engine3"));
  ASSERT_EQ(both.problems.size(), 2u);
  EXPECT_EQ(both.problems[0].file, user);
  EXPECT_EQ(both.problems[0].line, 4);
  EXPECT_EQ(both.problems[1].file, named);
  EXPECT_EQ(both.problems[1].line, 4);
}

TEST_F(ServicesFile, AMissingNamedFileIsOneWholeFileProblem) {
  const std::string missing = dir_ + "/absent.ini";
  const LoadedServices loaded = load_services(missing);
  ASSERT_EQ(loaded.problems.size(), 1u);
  EXPECT_EQ(loaded.problems[0].file, missing);
  EXPECT_EQ(loaded.problems[0].line, 0);
  EXPECT_EQ(loaded.addresses.sites, default_service_addresses().sites);
}

// The engines given name the sites the files may set.
TEST_F(ServicesFile, TheEnginesGivenNameTheSites) {
  write("trovix/services.ini", "[sites]\nmine = http://user.test/mine/\nengine1 = http://x/\n");
  EngineRow mine = kEngine1Row;
  mine.services_key = "mine";
  mine.default_site = "http://mine.invalid/";
  const LoadedServices own = load_services(std::nullopt, EngineList({&mine}));
  EXPECT_EQ(engine_sites(own.addresses, mine), std::vector<std::string>{"http://user.test/mine/"});
  ASSERT_EQ(own.problems.size(), 1u);
  EXPECT_EQ(own.problems[0].line, 3);

  const LoadedServices program = load_services(std::nullopt);
  EXPECT_EQ(program.addresses.site_addresses("engine1"), std::vector<std::string>{"http://x/"});
  ASSERT_EQ(program.problems.size(), 1u);
  EXPECT_EQ(program.problems[0].line, 2);
}

}  // namespace
}  // namespace trovix
