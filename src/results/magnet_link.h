// The magnet link of a hit's detail page: the text between the two markers
// of the engine that lists detail pages (its row names them).
#pragma once

#include <string>
#include <string_view>

#include "search/engine_row.h"

namespace trovix {

// The magnet link cut out of `page` with the engine's markers, empty when the
// page lacks them (or the engine names none).
std::string extract_magnet_link(std::string_view page, const EngineRow& engine);

// Fetches the detail page at `address` (GET, nothing else set) and cuts the
// link out of it; empty when the page cannot be fetched or lacks the
// markers. Blocks; a cancelled request scope on the calling thread abandons it.
std::string fetch_magnet_link(std::string_view address, const EngineRow& engine);

// What the magnet window and the command line show after a failure.
std::string magnet_failure_text();  // "链接提取失败请重试！", GBK

}  // namespace trovix
