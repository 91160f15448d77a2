/*
 * Judges each poll of one transfer, checking the deadline first, then the idle rule once
 * connected, then the rate rule once answering; each rule's clock starts at its first qualifying
 * poll, so polls must come in time order.
 */
#include "web/transfer_watch.h"

namespace trovix {

TransferWatch::Verdict TransferWatch::judge(Clock::time_point now, const Progress& progress) {
  // Whatever phase the transfer is in: connecting counts too.
  if (now >= deadline_) return Verdict::past_deadline;
  if (!progress.connected) return Verdict::going;
  if (!idle_started_ || progress.moved != last_moved_) {
    idle_started_ = true;
    last_moved_ = progress.moved;
    last_move_ = now;
  } else if (now - last_move_ > window_) {
    return Verdict::idle;
  }

  if (!progress.answering) return Verdict::going;
  if (!rate_started_) {
    rate_started_ = true;
    window_start_ = now;
    window_moved_ = progress.moved;
    return Verdict::going;
  }
  if (now - window_start_ < window_) return Verdict::going;
  const double seconds = std::chrono::duration<double>(now - window_start_).count();
  const double needed = seconds * static_cast<double>(kMinimumBytesPerSecond);
  // For example, with a 30 s window judged at 30.2 s, under 30924.8 bytes since the window began
  // means too_slow; otherwise a new window starts here.
  if (static_cast<double>(progress.moved - window_moved_) < needed) return Verdict::too_slow;
  window_start_ = now;
  window_moved_ = progress.moved;
  return Verdict::going;
}

}  // namespace trovix
