#include "results/magnet_link.h"

#include "web/codec.h"
#include "web/text_ops.h"
#include "web/web_request.h"

namespace trovix {

std::string extract_magnet_link(std::string_view page, const EngineRow& engine) {
  if (engine.magnet_left_marker.empty() || engine.magnet_right_marker.empty()) return {};
  return text_between(page, engine.magnet_left_marker, engine.magnet_right_marker);
}

std::string fetch_magnet_link(std::string_view address, const EngineRow& engine) {
  // An empty address (no row selected) cannot be fetched.
  if (address.empty()) return {};
  return extract_magnet_link(web_request(address), engine);
}

std::string magnet_failure_text() { return gbk("链接提取失败请重试！"); }

}  // namespace trovix
