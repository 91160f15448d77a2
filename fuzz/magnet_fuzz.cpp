// The magnet link of a detail page over arbitrary page bytes: the link is the
// text between the panel's two markers (those of the engine whose rows list
// detail pages), so it is a piece of the page standing right behind the left
// marker, and nothing without both markers.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "results/magnet_link.h"
#include "search/engines/engines.h"
#include "web/text_ops.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view page(reinterpret_cast<const char*>(data), size);
  const trovix::EngineRow& engine = trovix::kEngine3Row;
  const std::string_view left_marker = engine.magnet_left_marker;
  const std::string_view right_marker = engine.magnet_right_marker;
  // An engine that names no markers cuts nothing out of any page.
  FUZZ_CHECK(trovix::extract_magnet_link(page, trovix::kEngine1Row).empty());
  const std::string link = trovix::extract_magnet_link(page, engine);
  const int left = trovix::find_text(page, left_marker);
  if (left == -1) {
    FUZZ_CHECK(link.empty());
    return 0;
  }
  const std::size_t at = static_cast<std::size_t>(left) - 1 + left_marker.size();
  const int right = trovix::find_text(page, right_marker, static_cast<int>(at) + 1);
  if (right == -1) FUZZ_CHECK(link.empty());
  FUZZ_CHECK(page.substr(at, link.size()) == link);
  FUZZ_CHECK(page.substr(at + link.size()).starts_with(right_marker) ||
             (link.empty() && right == -1));
  FUZZ_CHECK(trovix::find_text(link, right_marker) == -1);
  // The same page with its markers around a known link gives that link back.
  const std::string framed = std::string(left_marker) + "magnet:?xt=urn:btih:0123" +
                             std::string(right_marker) + std::string(page);
  FUZZ_CHECK(trovix::extract_magnet_link(framed, engine) == "magnet:?xt=urn:btih:0123");
  return 0;
}
