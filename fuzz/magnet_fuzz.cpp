// The magnet link of a detail page over arbitrary page bytes: the link is the
// text between the panel's two markers, so it is a piece of the page standing
// right behind the left marker, and nothing without both markers.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "results/magnet_link.h"
#include "web/text_ops.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view page(reinterpret_cast<const char*>(data), size);
  const std::string link = trovix::extract_magnet_link(page);
  const int left = trovix::find_text(page, trovix::kMagnetLeftMarker);
  if (left == -1) {
    FUZZ_CHECK(link.empty());
    return 0;
  }
  const std::size_t at = static_cast<std::size_t>(left) - 1 + trovix::kMagnetLeftMarker.size();
  const int right = trovix::find_text(page, trovix::kMagnetRightMarker, static_cast<int>(at) + 1);
  if (right == -1) FUZZ_CHECK(link.empty());
  FUZZ_CHECK(page.substr(at, link.size()) == link);
  FUZZ_CHECK(page.substr(at + link.size()).starts_with(trovix::kMagnetRightMarker) ||
             (link.empty() && right == -1));
  FUZZ_CHECK(trovix::find_text(link, trovix::kMagnetRightMarker) == -1);
  // The same page with its markers around a known link gives that link back.
  const std::string framed = std::string(trovix::kMagnetLeftMarker) + "magnet:?xt=urn:btih:0123" +
                             std::string(trovix::kMagnetRightMarker) + std::string(page);
  FUZZ_CHECK(trovix::extract_magnet_link(framed) == "magnet:?xt=urn:btih:0123");
  return 0;
}
