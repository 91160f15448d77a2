// The transfer watch over made-up timelines: when a transfer that moves the
// given bytes at the given times is ended.
#include "web/transfer_watch.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace trovix {
namespace {

using std::chrono::milliseconds;

struct Timeline {
  std::string name;
  // At `ms` after the start: connected, answering, bytes moved so far.
  std::function<TransferWatch::Progress(long ms)> at;
  std::optional<long> ends_at_ms;  // none: still running after a minute
  std::optional<long> deadline_ms{};
};

// Polls every 200 ms, as the request loop does, with a 3 s window.
std::optional<long> ending(const Timeline& timeline) {
  const auto start = TransferWatch::Clock::time_point{};
  TransferWatch watch(std::chrono::seconds(3), timeline.deadline_ms
                                                   ? start + milliseconds(*timeline.deadline_ms)
                                                   : TransferWatch::Clock::time_point::max());
  for (long ms = 0; ms <= 60000; ms += 200) {
    if (watch.expired(start + milliseconds(ms), timeline.at(ms))) return ms;
  }
  return std::nullopt;
}

TEST(TransferWatch, EndsSilentDrippingAndOverdueTransfersButNotSlowFinishingOnes) {
  const auto answering = [](std::int64_t moved) {
    return TransferWatch::Progress{.connected = true, .answering = true, .moved = moved};
  };
  const std::vector<Timeline> timelines = {
      // Still connecting: libcurl's connect time-out is in charge.
      {"connecting", [](long) { return TransferWatch::Progress{}; }, std::nullopt},
      // Connected, request sent (300 bytes), then nothing: one window.
      {"silent", [](long) { return TransferWatch::Progress{.connected = true, .moved = 300}; },
       3200},
      // A byte every 0.4 s, or every second, from the first: one window.
      {"drip 0.4 s", [&](long ms) { return answering(ms / 400 + 1); }, 3000},
      {"drip 1 s", [&](long ms) { return answering(ms / 1000 + 1); }, 3000},
      // 2 KB a second for a minute: above the minimum rate throughout.
      {"steady", [&](long ms) { return answering(2 * ms + 1); }, std::nullopt},
      // The deadline ends it all the same, and ends a connection that never
      // stands (whatever libcurl's connect time-out would do).
      {"steady past the deadline", [&](long ms) { return answering(2 * ms + 1); }, 12000, 12000},
      {"connecting past the deadline", [](long) { return TransferWatch::Progress{}; }, 12000,
       12000},
      // Fast for the first window, then a drip: judged by the second window.
      {"fast then drip", [&](long ms) { return answering(ms < 3000 ? 10 * ms : 30000 + ms / 400); },
       6000},
      // Answering starts late after a silent wait below one window, then drips.
      {"late drip",
       [&](long ms) {
         return ms < 2800 ? TransferWatch::Progress{.connected = true, .moved = 300}
                          : answering(300 + ms / 400);
       },
       5800},
  };
  for (const Timeline& timeline : timelines) {
    EXPECT_EQ(ending(timeline), timeline.ends_at_ms) << timeline.name;
  }
}

}  // namespace
}  // namespace trovix
