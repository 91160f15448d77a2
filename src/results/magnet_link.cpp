#include "results/magnet_link.h"

#include "search/engine_common.h"
#include "web/codec.h"
#include "web/text_ops.h"
#include "web/web_request.h"

namespace trovix {

std::string extract_magnet_link(std::string_view page, const EngineRow& engine) {
  return detail_page_magnet(page, engine);
}

std::string fetch_magnet_link(std::string_view address, const EngineRow& engine) {
  // An empty address (no row selected) cannot be fetched.
  if (address.empty()) return {};
  return extract_magnet_link(web_request(address), engine);
}

std::string magnet_failure_text() { return gbk("链接提取失败请重试！"); }

}  // namespace trovix
