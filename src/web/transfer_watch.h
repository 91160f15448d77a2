// When a transfer has gone on too long. Shared by the requests and the
// download, which poll it from their transfer loops.
//
// Two rules over one window (a request's time-out):
//  - idle: once the connection stands, nothing moved either way for a whole
//    window;
//  - slow: once the answer has begun, fewer than kMinimumBytesPerSecond bytes
//    a second arrived over a whole window. A server that drips a byte now and
//    then therefore holds a transfer about one window after its answer began,
//    never longer than two.
// A transfer that finishes inside a window is never judged by it, so a small
// page that arrives slowly still arrives.
// And one rule over the whole transfer: past its deadline it ends, however
// steadily the bytes still come. A server that keeps just above the minimum
// rate would otherwise hold a page for hours (32 MiB at 1 KiB/s).
#pragma once

#include <chrono>
#include <cstdint>

namespace trovix {

inline constexpr std::int64_t kMinimumBytesPerSecond = 1024;
// A request's deadline, in time-outs: connecting, redirects, headers and body
// together. At the slowest rate the watch lets through, four time-outs still
// bring a page of four time-outs' worth of bytes whole (120 KiB with the
// default 30 s); over any usable connection a page takes a fraction of one.
inline constexpr int kDeadlineTimeouts = 4;

class TransferWatch {
 public:
  using Clock = std::chrono::steady_clock;

  struct Progress {
    bool connected = false;  // the connection stands (the idle rule applies)
    bool answering = false;  // the answer's first byte is in (the slow rule applies)
    std::int64_t moved = 0;  // bytes moved so far, counted as the caller likes
  };

  enum class Verdict { going, idle, too_slow, past_deadline };

  // No deadline until one is set.
  explicit TransferWatch(Clock::duration window,
                         Clock::time_point deadline = Clock::time_point::max())
      : window_(window), deadline_(deadline) {}

  // For transfers whose deadline is known only once they began (the
  // download's, from the size its answer announces).
  void set_deadline(Clock::time_point deadline) { deadline_ = deadline; }

  // Which rule, if any, ends the transfer now.
  Verdict judge(Clock::time_point now, const Progress& progress);
  // True when the transfer should end as timed out.
  bool expired(Clock::time_point now, const Progress& progress) {
    return judge(now, progress) != Verdict::going;
  }

 private:
  Clock::duration window_;
  Clock::time_point deadline_;
  bool idle_started_ = false;
  std::int64_t last_moved_ = 0;
  Clock::time_point last_move_{};
  bool rate_started_ = false;
  std::int64_t window_moved_ = 0;
  Clock::time_point window_start_{};
};

}  // namespace trovix
