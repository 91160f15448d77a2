// load_services: the defaults, the per-user file over them, the named file
// over both, and the problems of each in that order.
#include "sites/services_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sites/sites_fixture.h"
#include "web/network_settings.h"

namespace trovix {
namespace {

namespace fs = std::filesystem;
using testing::six_site_defaults;
using testing::six_sites;

// Each test gets its own fresh directory from mkdtemp, with XDG_CONFIG_HOME pointed at it. Files
// the tests write as "trovix/services.ini" are then read as the per-user file.
class ServicesFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "trovix-services-file-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so it needs the writable buffer of pattern, not a
    // copy.
    dir_ = mkdtemp(pattern.data());
    // The last argument 1 overwrites whatever value the environment running the tests had.
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  }
  void TearDown() override {
    // Errors from removing the directory are ignored, so a failed cleanup does not fail the test.
    unsetenv("XDG_CONFIG_HOME");
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  // Parent directories are made first so nested names like "trovix/services.ini" can be written.
  // The full path is returned because the problems name files by that path.
  std::string write(const std::string& name, const std::string& text) const {
    fs::create_directories(fs::path(dir_ + "/" + name).parent_path());
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    return dir_ + "/" + name;
  }
  std::string dir_;
};

// The defaults alone give no problems. The user file then sets engine1 and engine2, and the named
// file sets engine2 again. So engine1 comes from the user file, engine2 from the named file, and
// engine3 keeps its default.
TEST_F(ServicesFile, NamedFileOverridesTheUserFileWhichOverridesTheDefaults) {
  const ServiceAddresses defaults = six_site_defaults();
  const LoadedServices bare = load_services(std::nullopt, six_sites());
  EXPECT_TRUE(bare.problems.empty());
  EXPECT_EQ(bare.addresses.sites, defaults.sites);

  const std::string user = write("trovix/services.ini",
                                 "[sites]\nengine1 = http://user.test/e1/\n"
                                 "engine2 = http://user.test/e2/\nnonsense\n");
  const std::string named = write("named.ini",
                                  "[sites]\nengine2 = http://named.test/e2/\n"
                                  "[network]\ntimeout_seconds = x\n");
  const LoadedServices both = load_services(named, six_sites());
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
  const LoadedServices loaded = load_services(missing, six_sites());
  ASSERT_EQ(loaded.problems.size(), 1u);
  EXPECT_EQ(loaded.problems[0].file, missing);
  EXPECT_EQ(loaded.problems[0].line, 0);
  EXPECT_EQ(loaded.addresses.sites, six_site_defaults().sites);
}

// The sites given are those the files may set.
TEST_F(ServicesFile, TheSitesGivenAreTheOnesTheFilesSet) {
  write("trovix/services.ini", "[sites]\nmine = http://user.test/mine/\nengine1 = http://x/\n");
  const LoadedServices own = load_services(std::nullopt, {{"mine", "http://mine.invalid/"}});
  EXPECT_EQ(own.addresses.site_addresses("mine"),
            std::vector<std::string>{"http://user.test/mine/"});
  ASSERT_EQ(own.problems.size(), 1u);
  EXPECT_EQ(own.problems[0].line, 3);

  const LoadedServices six = load_services(std::nullopt, six_sites());
  EXPECT_EQ(six.addresses.site_addresses("engine1"), std::vector<std::string>{"http://x/"});
  ASSERT_EQ(six.problems.size(), 1u);
  EXPECT_EQ(six.problems[0].line, 2);
}

// The time-out counts as named only when a file names it, even as the
// default's own 30 s: without one the start-up's checks keep their shorter bounds.
TEST_F(ServicesFile, NetworkSettingsAreWhatTheFilesName) {
  struct Case {
    const char* name;
    std::string user_text;
    std::string named_text;
    int timeout_seconds;  // of the settings; the addresses keep 30 when it is 0
  };
  const std::vector<Case> cases = {
      {"none named", "", "[sites]\nengine1 = http://a.test/e1/\n", 0},
      {"the default named", "", "[network]\ntimeout_seconds = 30\n", 30},
      {"user file", "[network]\ntimeout_seconds = 5\n", "", 5},
      {"named file wins", "[network]\ntimeout_seconds = 5\n", "[network]\ntimeout_seconds = 7\n",
       7},
      {"unusable value", "", "[network]\ntimeout_seconds = 0\n", 0},
  };
  // Both files are rewritten for every case, an empty text leaving an empty file, so no case reads
  // the one before it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("trovix/services.ini", c.user_text);
    const LoadedServices loaded = load_services(write("named.ini", c.named_text), six_sites());
    EXPECT_EQ(network_settings_of(loaded).timeout_seconds, c.timeout_seconds);
    // For "unusable value", the settings report 0 while the addresses fall back to
    // kDefaultTimeoutSeconds.
    EXPECT_EQ(loaded.addresses.timeout_seconds, c.timeout_seconds == 0
                                                    ? ServiceAddresses::kDefaultTimeoutSeconds
                                                    : c.timeout_seconds);
  }
  // A [tls] ca_file in the user file alone, with no named file, still reaches the settings.
  write("trovix/services.ini", "[tls]\nca_file = /tmp/extra-ca.pem\n");
  EXPECT_EQ(network_settings_of(load_services(std::nullopt, six_sites())).ca_file,
            "/tmp/extra-ca.pem");
}

// Loading, for the run or for the sites page, leaves the process's settings
// alone: they change only where the program applies them.
TEST_F(ServicesFile, LoadingChangesNoProcessSetting) {
  // Known settings are applied first, so any change made by loading would show against them.
  const NetworkSettings before{.timeout_seconds = 3, .ca_file = "/tmp/before-ca.pem"};
  apply_network_settings(before);
  const std::string named =
      write("named.ini", "[tls]\nca_file = /tmp/file-ca.pem\n[network]\ntimeout_seconds = 9\n");
  const LoadedServices loaded = load_services(named, six_sites());
  EXPECT_EQ(current_network_settings(), before);
  // The loads for editing are checked too, both with a named file and with none.
  load_services_for_editing(named, six_sites());
  load_services_for_editing(std::nullopt, six_sites());
  EXPECT_EQ(current_network_settings(), before);

  // Only apply_network_settings changes the process's settings. Applying the loaded ones gives the
  // named file's 9 and its CA file.
  apply_network_settings(network_settings_of(loaded));
  EXPECT_EQ(current_network_settings(),
            (NetworkSettings{.timeout_seconds = 9, .ca_file = "/tmp/file-ca.pem"}));
  // Default-constructed settings are applied so later tests in the process do not inherit these.
  apply_network_settings({});
}

}  // namespace
}  // namespace trovix
