// The download facility against the simulator: the events and what lands on
// disk for complete, unannounced, cut, stalled, refused and stopped transfers.
#include "server/download.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "server/info_page.h"
#include "server/url_reader.h"
#include "support/simulator_suite.h"

namespace trovix {
namespace {

namespace fs = std::filesystem;
using testing::SiteSimulator;

struct Seen {
  int event;
  std::int64_t value;
};

class DownloadTest : public testing::SimulatorSuite<> {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("trovix_download_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    destination_ = (folder_ / "KORVEN7.exe.tmp").string();
  }
  void TearDown() override { fs::remove_all(folder_); }

  DownloadRequest request(const std::string& query) {
    DownloadRequest r = update_download_request(
        sim_->http_base() + "/update/trovix_new.exe" + query, destination_,
        [this](int event, std::int64_t, std::int64_t value, std::int64_t, std::int64_t) {
          std::lock_guard lock(mutex_);
          seen_.push_back({event, value});
          changed_.notify_all();
        });
    r.stall_timeout_ms = 400;
    r.response_timeout_ms = 400;
    r.connect_timeout_ms = 400;
    return r;
  }
  // The events once the transfer has ended (event 4 or 9), in order.
  std::vector<Seen> ending(int ms = 10000) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] {
      return !seen_.empty() && (seen_.back().event == 4 || seen_.back().event == 9);
    });
    return seen_;
  }
  // Starts the next case of a table with no events seen.
  void forget_events() {
    std::lock_guard lock(mutex_);
    seen_.clear();
  }
  std::vector<Seen> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

  fs::path folder_;
  std::string destination_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Seen> seen_;
};
std::string codes(const std::vector<Seen>& seen) {
  std::string out;
  for (const Seen& s : seen) out += std::to_string(s.event) + " ";
  return out;
}

TEST_F(DownloadTest, AnnouncedSizeStartsWithTheSizeAndCompletesTheFile) {
  Download download;
  ASSERT_TRUE(download.add_request(request("")));
  const auto events = ending();
  ASSERT_EQ(codes(events), "3 4 ");
  EXPECT_EQ(events[0].value, 1000000);
  EXPECT_EQ(download.bytes_done(), 1000000);
  ASSERT_EQ(fs::file_size(destination_), 1000000u);
  std::ifstream file(destination_, std::ios::binary);
  char head[3] = {};
  file.read(head, 1);
  file.read(head, 3);
  EXPECT_EQ(std::string(head, 3), "ELF");
}

TEST_F(DownloadTest, UnannouncedSizeStartsWithZeroAndCompletes) {
  Download download;
  ASSERT_TRUE(download.add_request(request("?size=unknown&bytes=300000")));
  const auto events = ending();
  ASSERT_EQ(codes(events), "3 4 ");
  EXPECT_EQ(events[0].value, 0);
  EXPECT_EQ(fs::file_size(destination_), 300000u);
}

TEST_F(DownloadTest, RedirectsAreFollowedToTheFile) {
  Download download;
  DownloadRequest r = request("");
  r.address = sim_->http_base() + "/redirect?to=/update/trovix_new.exe%3Fbytes%3D5000";
  ASSERT_TRUE(download.add_request(r));
  EXPECT_EQ(codes(ending()), "3 4 ");
  EXPECT_EQ(fs::file_size(destination_), 5000u);
}

// Every failed ending is event 9 and leaves no file behind: an old download
// is never mistaken for a complete one. A body whose end only the closed
// connection marks may be cut short and is refused whole or cut; so is a file
// that is no program of this platform.
TEST_F(DownloadTest, EveryFailureStopsWithoutAFile) {
  struct Case {
    std::string query;
    std::string expected;
  };
  for (const Case& c :
       {Case{"?cut=1", "3 9 "}, Case{"?size=unknown&cut=1", "3 9 "},
        Case{"?stall=1&seconds=20", "3 9 "}, Case{"?status=404", "9 "}, Case{"?status=500", "9 "},
        Case{"?bytes=0", "3 9 "}, Case{"?size=none", "3 9 "}, Case{"?size=none&cut=1", "3 9 "},
        Case{"?magic=mz", "3 9 "}}) {
    SCOPED_TRACE(c.query);
    forget_events();
    std::ofstream(destination_) << "older download";
    Download download;
    ASSERT_TRUE(download.add_request(request(c.query)));
    EXPECT_EQ(codes(ending()), c.expected);
    EXPECT_FALSE(fs::exists(destination_));
  }
}

TEST_F(DownloadTest, LoopsStallsAndOversizedFilesStop) {
  struct Case {
    std::string address;
    std::int64_t max_bytes;
  };
  const std::string h = sim_->http_base();
  for (const Case& c :
       {Case{h + "/redirect/loop", 1 << 30}, Case{h + "/fault/stall?seconds=20", 1 << 30},
        Case{h + "/update/trovix_new.exe", 999999},
        Case{h + "/update/trovix_new.exe?size=unknown", 999999}}) {
    SCOPED_TRACE(c.address);
    forget_events();
    Download download;
    DownloadRequest r = request("");
    r.address = c.address;
    r.max_bytes = c.max_bytes;
    ASSERT_TRUE(download.add_request(r));
    const auto events = ending();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().event, 9);
    EXPECT_FALSE(fs::exists(destination_));
  }
}

// The server that asks for a log-on gets the request's "anonymous" one.
TEST_F(DownloadTest, LogOnIsSentWhenTheServerAsksForIt) {
  Download download;
  ASSERT_TRUE(download.add_request(request("?auth=1&bytes=5000")));
  EXPECT_EQ(codes(ending()), "3 4 ");
  EXPECT_EQ(fs::file_size(destination_), 5000u);

  // Without a user name there is nothing to answer with: the 401 stops it.
  forget_events();
  Download refused;
  DownloadRequest r = request("?auth=1&bytes=5000");
  r.user_name.clear();
  ASSERT_TRUE(refused.add_request(r));
  EXPECT_EQ(codes(ending()), "9 ");
  EXPECT_FALSE(fs::exists(destination_));
}

// The checksum the information page names: the simulator's page gives the
// right one for its default file (computed on its side), or a wrong one.
TEST_F(DownloadTest, ANamedChecksumMustMatch) {
  const auto named = [this](const char* which) {
    return read_info_page(
               read_url(sim_->http_base() + "/qnvt/qnvt.html?version=1.2.0&sha256=" + which))
        .values.update_sha256;
  };
  const std::string right = named("right");
  ASSERT_EQ(right.size(), 64u);
  std::string upper = right;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    std::string sha256;
    std::string expected;
  };
  for (const Case& c :
       {Case{right, "3 4 "}, Case{" " + upper + " ", "3 4 "}, Case{"\r\n" + right + "\t", "3 4 "},
        Case{named("lines"), "3 4 "}, Case{named("wrong"), "3 9 "}, Case{right.substr(1), "3 9 "},
        Case{"not a checksum", "3 9 "}}) {
    SCOPED_TRACE(c.sha256);
    forget_events();
    Download download;
    DownloadRequest r = request("");
    r.sha256 = c.sha256;
    ASSERT_TRUE(download.add_request(r));
    EXPECT_EQ(codes(ending()), c.expected);
    EXPECT_EQ(fs::exists(destination_), c.expected == "3 4 ");
  }
}

// A server that drips the file never falls silent for a stall window but is
// ended by the minimum rate.
TEST_F(DownloadTest, ADrippingServerIsEndedByTheMinimumRate) {
  Download download;
  DownloadRequest r = request("?rate=200");
  r.stall_timeout_ms = 1000;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(download.add_request(r));
  EXPECT_EQ(codes(ending()), "3 9 ");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  EXPECT_FALSE(fs::exists(destination_));
}

// A server that keeps above the minimum rate is judged by the deadline its
// size gives (its time-outs, 0.4 + 0.4 + 1 s here, and the size at 1 KiB/s):
// a file it announces arrives within it, and a stream without a size, which
// could run on to the request's cap, ends by then too.
TEST_F(DownloadTest, ASteadyServerEndsWithinTheDeadlineOfItsSize) {
  struct Case {
    std::string query;
    std::int64_t max_bytes;
    std::string expected;
    std::chrono::milliseconds deadline;
  };
  for (const Case& c : {Case{"?rate=4000&bytes=12000", std::int64_t{512} << 20, "3 4 ",
                             std::chrono::milliseconds(1800 + 11719)},
                        Case{"?rate=4000&size=unknown&bytes=100000000", 16000, "3 9 ",
                             std::chrono::milliseconds(1800 + 15625)}}) {
    SCOPED_TRACE(c.query);
    forget_events();
    Download download;
    DownloadRequest r = request(c.query);
    r.stall_timeout_ms = 1000;  // long enough that a steady stream's steps never look slow
    r.max_bytes = c.max_bytes;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(download.add_request(r));
    EXPECT_EQ(codes(ending(30000)), c.expected);
    EXPECT_LT(std::chrono::steady_clock::now() - start, c.deadline + std::chrono::seconds(2));
  }
}

TEST(ProgramFile, OnlyThisPlatformsProgramsStartLikeOne) {
  struct Case {
    std::string head;
    bool program;
  };
  for (const Case& c : {Case{"\x7f"
                             "ELF",
                             true},
                        Case{"#!/b", true}, Case{"MZ\x90\0", false},
                        Case{"\x7f"
                             "EL",
                             false},
                        Case{"<htm", false}, Case{"", false}}) {
    EXPECT_EQ(starts_like_program(c.head), c.program) << c.head;
  }
}

TEST_F(DownloadTest, FiftyMegabytesArriveWhole) {
  Download download;
  ASSERT_TRUE(download.add_request(request("?bytes=52428800")));
  EXPECT_EQ(codes(ending(30000)), "3 4 ");
  EXPECT_EQ(fs::file_size(destination_), 52428800u);
}

TEST_F(DownloadTest, UnusableAddressesStartNothing) {
  Download download;
  for (const char* address : {"", "not a url", "ftp://127.0.0.1/file", "file:///etc/passwd",
                              "http://", "/update/trovix_new.exe"}) {
    DownloadRequest r = request("");
    r.address = address;
    EXPECT_FALSE(download.add_request(r)) << address;
  }
  EXPECT_TRUE(seen().empty());
}

TEST_F(DownloadTest, StopAbandonsTheTransferAtOnceAndSendsNothingMore) {
  Download download;
  ASSERT_TRUE(download.add_request(request("?stall=1&seconds=20")));
  // A second request while one runs is refused.
  EXPECT_FALSE(download.add_request(request("")));
  for (int i = 0; i < 200 && seen().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const auto before = std::chrono::steady_clock::now();
  download.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(300));
  EXPECT_EQ(codes(seen()), "3 ");
  EXPECT_FALSE(download.running());
  EXPECT_FALSE(fs::exists(destination_));
}

}  // namespace
}  // namespace trovix
