// Whether a cloud-disk share still exists. Both cloud-disk engines fetch the
// share page and look for the six phrases the share hosts show for a share
// that is gone.
#pragma once

#include <array>
#include <future>
#include <string>
#include <string_view>
#include <vector>

#include "search/engine_pages.h"
#include "web/fetch_pool.h"

namespace trovix {

enum class ShareState { valid, invalid };

// The phrases in the order they are tried (GBK).
const std::array<std::string, 6>& share_gone_phrases();

// True when the page holds one of the phrases, letter case counting; a site
// defined as data may name phrases of its own (GBK) instead.
bool share_page_is_gone(std::string_view share_page);
bool share_page_is_gone(std::string_view share_page, const std::vector<std::string>& phrases);

// Fetches the share page with a plain GET and judges it. An address that could
// not be found (empty) is invalid without any request. A page that cannot be
// fetched holds no phrase and therefore counts as valid.
ShareState check_share(std::string_view share_address);
ShareState check_share(std::string_view share_address, const std::vector<std::string>& phrases);

// One row's share: its address (as the page writes it) and the state of the
// share behind it, fetched, with the address's character references decoded,
// when the address was found.
struct FoundShare {
  std::string address;
  ShareState state = ShareState::invalid;
};
FoundShare share_at(std::string address);

// A cloud-disk result page in the engine's hands: the cells every hit lists
// itself, and for each hit its share chain (the page that names the share,
// then the share page), queued on the search's fetching threads.
struct QueuedShares {
  PageRows cells;
  std::vector<std::future<FoundShare>> shares;  // one per hit, in page order
};
// Queues `share_of_hit(share_pages[j])` for every hit of `hits`.
QueuedShares queue_shares(FetchPool& pool, CloudHits hits,
                          FoundShare (*share_of_hit)(const std::string& share_page));

// "有效" or "无效" (GBK), the text of the status column.
const std::string& share_state_text(ShareState state);

}  // namespace trovix
