// load_services: the defaults, the per-user file over them, the named file
// over both, and the problems of each in that order.
#include "search/services_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace trovix {
namespace {

namespace fs = std::filesystem;

class ServicesFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "trovix-services-file-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::string write(const std::string& name, const std::string& text) const {
    fs::create_directories(fs::path(dir_ + "/" + name).parent_path());
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    return dir_ + "/" + name;
  }
  std::string dir_;
};

TEST_F(ServicesFile, NamedFileOverridesTheUserFileWhichOverridesTheDefaults) {
  const ServiceAddresses defaults = default_service_addresses();
  const LoadedServices bare = load_services(std::nullopt);
  EXPECT_TRUE(bare.problems.empty());
  EXPECT_EQ(bare.addresses.engine, defaults.engine);

  const std::string user = write("trovix/services.ini",
                                 "[sites]\nengine1 = http://user.test/e1/\n"
                                 "engine2 = http://user.test/e2/\nnonsense\n");
  const std::string named = write("named.ini",
                                  "[sites]\nengine2 = http://named.test/e2/\n"
                                  "[network]\ntimeout_seconds = x\n");
  const LoadedServices both = load_services(named);
  EXPECT_EQ(both.addresses.engine_site(1), "http://user.test/e1/");
  EXPECT_EQ(both.addresses.engine_site(2), "http://named.test/e2/");
  EXPECT_EQ(both.addresses.engine_site(3), defaults.engine_site(3));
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
  EXPECT_EQ(loaded.addresses.engine, default_service_addresses().engine);
}

}  // namespace
}  // namespace trovix
