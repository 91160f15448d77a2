// The writer of the user's small files: the newest bytes win, a failure is
// reported once and leaves the file as it was, and nothing handed over is
// lost when the writer ends.
#include "web/queued_file_writer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace trovix {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream buffer;
  buffer << file.rdbuf();
  return buffer.str();
}

class QueuedFileWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "trovix-writer-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    std::error_code error;
    fs::remove_all(folder_, error);
  }
  fs::path folder_;
};

TEST_F(QueuedFileWriterTest, TheNewestBytesWinAndTheEndWritesWhatWaits) {
  const fs::path a = folder_ / "new folder" / "a.txt";
  const fs::path b = folder_ / "b.txt";
  {
    QueuedFileWriter writer;
    for (int i = 0; i < 200; ++i) {
      writer.write(a, "a" + std::to_string(i));
      if (i % 50 == 0) writer.write(b, "b" + std::to_string(i));
    }
    writer.flush();
    EXPECT_EQ(read(a), "a199");
    EXPECT_EQ(read(b), "b150");
    writer.write(b, "last");  // the writer ends right after
  }
  EXPECT_EQ(read(b), "last");
  // Only the two files: no temporary file left behind.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::recursive_directory_iterator(folder_)) ++entries;
  EXPECT_EQ(entries, 3u);
}

TEST_F(QueuedFileWriterTest, AFailingFileIsReportedOnceUntilAWriteSucceedsAndOthersGoOn) {
  std::mutex mutex;
  std::vector<std::string> reports;
  QueuedFileWriter writer([&](const fs::path& path, const std::string& why) {
    std::lock_guard lock(mutex);
    reports.push_back(path.filename().string() + ": " + why);
  });
  const auto report_count = [&] {
    std::lock_guard lock(mutex);
    return reports.size();
  };
  fs::create_directories(folder_ / "taken");      // a folder where the file should be
  for (const char* bytes : {"x", "xy", "xyz"}) {  // key presses: one report
    writer.write(folder_ / "taken", bytes);
    writer.write(folder_ / "fine", bytes);
    writer.flush();
  }
  EXPECT_TRUE(fs::is_directory(folder_ / "taken"));
  EXPECT_EQ(read(folder_ / "fine"), "xyz");
  ASSERT_EQ(report_count(), 1u);
  EXPECT_TRUE(reports[0].starts_with("taken: ")) << reports[0];

  // Once a write succeeded, the next failure is news again.
  fs::remove(folder_ / "taken");
  writer.write(folder_ / "taken", "ok");
  writer.flush();
  fs::remove(folder_ / "taken");
  fs::create_directories(folder_ / "taken");
  writer.write(folder_ / "taken", "fails");
  writer.flush();
  EXPECT_EQ(report_count(), 2u);
}

}  // namespace
}  // namespace trovix
