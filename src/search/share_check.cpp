/*
 * Decides whether a share is gone by searching the page text for any phrase, taken from the
 * built-in GBK list or from a list the caller gives. An empty address counts as invalid without
 * any request. queue_shares hands each hit's share page to the fetch pool and keeps the futures in
 * page order, so they line up with the cells moved alongside.
 */
#include "search/share_check.h"

#include "web/codec.h"
#include "web/text_ops.h"
#include "web/web_request.h"

namespace trovix {

const std::array<std::string, 6>& share_gone_phrases() {
  static const std::array<std::string, 6> phrases = {
      gbk("你所访问的页面不存在了"), gbk("您访问的文件已被删除"),
      gbk("分享的文件已经被取消了"), gbk("链接错误没找到文件"),
      gbk("您要访问的页面不存在"),   gbk("链接分享内容可能因为涉及侵权、色情、反动"),
  };
  return phrases;
}

namespace {

template <class Phrases>
bool holds_any(std::string_view page, const Phrases& phrases) {
  for (const std::string& phrase : phrases) {
    // The search stops at the first phrase found. A result of -1 means the phrase is absent.
    if (find_text(page, phrase) != -1) return true;
  }
  return false;
}

template <class Phrases>
ShareState check_against(std::string_view share_address, const Phrases& phrases) {
  if (share_address.empty()) return ShareState::invalid;
  // Whatever text the request returns is searched; when no phrase is found, the share counts as
  // valid.
  return holds_any(web_request(share_address), phrases) ? ShareState::invalid : ShareState::valid;
}

}  // namespace

bool share_page_is_gone(std::string_view share_page) {
  return holds_any(share_page, share_gone_phrases());
}

bool share_page_is_gone(std::string_view share_page, const std::vector<std::string>& phrases) {
  return holds_any(share_page, phrases);
}

ShareState check_share(std::string_view share_address) {
  return check_against(share_address, share_gone_phrases());
}

ShareState check_share(std::string_view share_address, const std::vector<std::string>& phrases) {
  return check_against(share_address, phrases);
}

FoundShare share_at(std::string address) {
  // The address as the page writes it goes to the row, whose writer decodes
  // its character references; the check follows it decoded, as the row will
  // show it.
  const ShareState state = check_share(decode_html_references(address));
  // The row gets the address undecoded; only the check uses the decoded form.
  return {std::move(address), state};
}

QueuedShares queue_shares(FetchPool& pool, CloudHits hits,
                          FoundShare (*share_of_hit)(const std::string& share_page)) {
  QueuedShares queued;
  queued.cells = std::move(hits.cells);
  for (std::string& share_page : hits.share_pages)
    queued.shares.push_back(
        pool.submit([share_of_hit, page = std::move(share_page)] { return share_of_hit(page); }));
  return queued;
}

const std::string& share_state_text(ShareState state) {
  static const std::string valid = gbk("有效");
  static const std::string invalid = gbk("无效");
  return state == ShareState::valid ? valid : invalid;
}

}  // namespace trovix
