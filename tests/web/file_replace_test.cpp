// Replacing one of the user's files: links followed and kept, modes kept,
// names up to the file system's limit, and a file changed or created by
// someone else since it was read left alone.
#include "web/file_replace.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace trovix {
namespace {

namespace fs = std::filesystem;

// Each test gets its own mkdtemp folder, which is removed with all its contents afterwards.
// entries() counts what is left, so a test can show that no temporary file stayed behind.
class FileReplaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "trovix-replace-XXXXXX").string();
    // If the folder cannot be made, the assertion stops the test before folder_ is set.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    std::error_code error;
    fs::remove_all(folder_, error);
  }
  static std::string read(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream buffer;
    buffer << file.rdbuf();
    return buffer.str();
  }
  static void write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  // Everything in the folder and below it, links included, as names.
  std::size_t entries() const {
    // By default the recursive iterator does not step into linked folders, so each link counts as
    // one entry.
    return static_cast<std::size_t>(std::distance(fs::recursive_directory_iterator(folder_),
                                                  fs::recursive_directory_iterator()));
  }
  fs::path folder_;
};

TEST_F(FileReplaceTest, LinksStayAndTheFileTheyEndAtIsReplaced) {
  fs::create_directories(folder_ / "dotfiles");
  const fs::path real = folder_ / "dotfiles" / "services.ini";
  // Three ways to reach the same file: a relative link, an absolute one, and chain.ini, which
  // resolves through relative.ini.
  fs::create_symlink("dotfiles/services.ini", folder_ / "relative.ini");
  fs::create_symlink(real, folder_ / "absolute.ini");
  fs::create_symlink("relative.ini", folder_ / "chain.ini");
  for (const char* link : {"relative.ini", "absolute.ini", "chain.ini"}) {
    // Each round resets the file to "old", so the check reads what this link's write gave.
    write(real, "old");
    const ReplaceResult result =
        replace_file_atomically(folder_ / link, "new " + std::string(link));
    ASSERT_TRUE(result.ok()) << link << ": " << result.error;
    EXPECT_TRUE(fs::is_symlink(folder_ / link)) << link;
    EXPECT_EQ(read(real), "new " + std::string(link));
  }
  // The links keep their own texts, so the write went through them and did not replace them.
  EXPECT_EQ(fs::read_symlink(folder_ / "relative.ini"), "dotfiles/services.ini");
  EXPECT_EQ(fs::read_symlink(folder_ / "chain.ini"), "relative.ini");
  // The five entries are dotfiles, services.ini and the three links.
  EXPECT_EQ(entries(), 5u) << "no temporary file left behind";
}

TEST_F(FileReplaceTest, ALoopOrALinkToNothingIsAClearErrorAndNothingIsWritten) {
  // self.ini points at itself, and a.ini and b.ini point at each other; dangling.ini names a file
  // in a folder that does not exist, and to_dangling.ini reaches it through one more link.
  fs::create_symlink("self.ini", folder_ / "self.ini");
  fs::create_symlink("b.ini", folder_ / "a.ini");
  fs::create_symlink("a.ini", folder_ / "b.ini");
  fs::create_symlink("gone/services.ini", folder_ / "dangling.ini");
  fs::create_symlink("dangling.ini", folder_ / "to_dangling.ini");
  const struct {
    const char* name;
    const char* says;
  } cases[] = {{"self.ini", "环"},
               {"a.ini", "环"},
               {"dangling.ini", "不存在"},
               {"to_dangling.ini", "不存在"}};
  for (const auto& c : cases) {
    // Even a writer that would create the missing folder writes nothing.
    ReplaceOptions options;
    options.create_folder = true;
    const ReplaceResult result = replace_file_atomically(folder_ / c.name, "new", options);
    EXPECT_EQ(result.status, ReplaceStatus::failed) << c.name;
    // The error must hold both the case's word and the name of the link it was given.
    EXPECT_NE(result.error.find(c.says), std::string::npos) << c.name << ": " << result.error;
    EXPECT_NE(result.error.find(c.name), std::string::npos) << result.error;
    EXPECT_TRUE(fs::is_symlink(folder_ / c.name)) << c.name;
  }
  EXPECT_FALSE(fs::exists(folder_ / "gone"));
  // Still only the five links: no folder was made and no file was left.
  EXPECT_EQ(entries(), 5u);
}

TEST_F(FileReplaceTest, TheModeIsKeptAndANewFileGetsTheUsualOne) {
  // Each mode is set on an existing file before it is replaced, and it must come through
  // unchanged.
  for (const fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0755)}) {
    const fs::path file = folder_ / "mode.ini";
    write(file, "old");
    fs::permissions(file, mode);
    ASSERT_TRUE(replace_file_atomically(file, "new").ok());
    EXPECT_EQ(fs::status(file).permissions(), mode);
    EXPECT_EQ(read(file), "new");
  }
  // Through a link, the target's mode.
  fs::permissions(folder_ / "mode.ini", fs::perms(0600));
  fs::create_symlink("mode.ini", folder_ / "link.ini");
  ASSERT_TRUE(replace_file_atomically(folder_ / "link.ini", "again").ok());
  EXPECT_EQ(fs::status(folder_ / "mode.ini").permissions(), fs::perms(0600));

  // The umask can only be read by setting it, so it is set to 0 and at once put back. A new file
  // should then get 0666 without the umask's bits; for example, umask 022 gives 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ASSERT_TRUE(replace_file_atomically(folder_ / "fresh.ini", "x").ok());
  EXPECT_EQ(static_cast<mode_t>(fs::status(folder_ / "fresh.ini").permissions()), 0666 & ~mask);
}

TEST_F(FileReplaceTest, NamesUpToTheFileSystemsLimitSave) {
  // 255 bytes is the usual single-name limit of Linux file systems. Each name is written twice:
  // once as a new file and once over itself.
  for (const std::size_t size : {248u, 255u}) {
    const std::string name(size, 'n');
    for (int round = 0; round < 2; ++round) {  // new, then replaced
      const ReplaceResult result =
          replace_file_atomically(folder_ / name, "round " + std::to_string(round));
      ASSERT_TRUE(result.ok()) << size << " round " << round << ": " << result.error;
      EXPECT_EQ(read(folder_ / name), "round " + std::to_string(round));
    }
  }
  // One file for each size, and nothing temporary left.
  EXPECT_EQ(entries(), 2u);
}

// A writer that read the file hands what it read; a file changed since, or
// one that appeared where none was, is reported as changed and kept.
TEST_F(FileReplaceTest, AFileChangedOrCreatedSinceItWasReadIsLeftAlone) {
  const fs::path file = folder_ / "services.ini";
  // on_disk is what lies there when the save happens; read is what the writer says it read, where
  // false with an empty text stands for no file at all.
  const struct {
    const char* label;
    std::optional<std::string> on_disk;  // nothing: no file
    FileContent read;
    ReplaceStatus expected;
  } cases[] = {
      {"unchanged", "mine", {true, "mine"}, ReplaceStatus::replaced},
      {"still missing", std::nullopt, {false, ""}, ReplaceStatus::replaced},
      {"changed", "theirs", {true, "mine"}, ReplaceStatus::changed_meanwhile},
      {"appeared", "theirs", {false, ""}, ReplaceStatus::changed_meanwhile},
      {"appeared empty", "", {false, ""}, ReplaceStatus::changed_meanwhile},
      {"removed", std::nullopt, {true, "mine"}, ReplaceStatus::changed_meanwhile},
  };
  for (const auto& c : cases) {
    // fs::remove returns false rather than throwing when the file is already gone, so every case
    // starts from no file.
    fs::remove(file);
    // An empty on_disk still writes a file, so "appeared empty" shows that an empty file is not
    // the same as none.
    if (c.on_disk) write(file, *c.on_disk);
    ReplaceOptions options;
    options.expected_previous = c.read;
    const ReplaceResult result = replace_file_atomically(file, "new", options);
    EXPECT_EQ(result.status, c.expected) << c.label << ": " << result.error;
    if (c.expected == ReplaceStatus::replaced) {
      EXPECT_EQ(read(file), "new") << c.label;
    } else {
      // A refused save neither creates nor removes: the file exists exactly when it did before the
      // call.
      EXPECT_EQ(fs::exists(file), c.on_disk.has_value()) << c.label;
      if (c.on_disk) {
        EXPECT_EQ(read(file), *c.on_disk) << c.label;
      }
    }
  }
}

TEST_F(FileReplaceTest, WhatIsNoPlainFileOrIsReadOnlyIsRefused) {
  // A folder stands where the file would go.
  fs::create_directory(folder_ / "taken.ini");
  EXPECT_NE(replace_file_atomically(folder_ / "taken.ini", "x").error.find("不是普通文件"),
            std::string::npos);
  EXPECT_TRUE(fs::is_directory(folder_ / "taken.ini"));

  // Marked read-only: refused even for root, who could write it anyway.
  write(folder_ / "locked.ini", "old");
  // 0444 clears every write bit.
  fs::permissions(folder_ / "locked.ini", fs::perms(0444));
  EXPECT_NE(replace_file_atomically(folder_ / "locked.ini", "x").error.find("只读"),
            std::string::npos);
  EXPECT_EQ(read(folder_ / "locked.ini"), "old");

  // Without create_folder, a missing parent folder makes the save fail; with it, the folder is
  // made and the file is written.
  EXPECT_FALSE(replace_file_atomically(folder_ / "missing" / "x.ini", "x").ok());
  ReplaceOptions create;
  create.create_folder = true;
  EXPECT_TRUE(replace_file_atomically(folder_ / "missing" / "x.ini", "x", create).ok());
  EXPECT_EQ(read(folder_ / "missing" / "x.ini"), "x");
}

}  // namespace
}  // namespace trovix
