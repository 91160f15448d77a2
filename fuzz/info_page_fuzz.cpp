// The information page's reader over arbitrary body bytes: the text stops at
// the first zero byte, every value stands right behind the first occurrence of
// its marker and runs to its terminator without holding it, the history
// items are trimmed, non-empty pieces of the history value, and a checksum is
// 64 lower-case hexadecimal digits or none.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "server/info_page.h"
#include "server/sha256.h"
#include "web/codec.h"
#include "web/text_ops.h"

namespace {

// A value read behind `marker` up to `terminator`: when the marker stands on
// the page, the value is the text right behind its first occurrence, followed
// by the terminator, and holds no terminator at a character start itself.
void check_value(std::string_view page, std::string_view marker, std::string_view terminator,
                 std::string_view value) {
  FUZZ_CHECK(value.find('\0') == std::string_view::npos);
  if (value.empty()) return;
  const int found = trovix::find_text(page, marker);
  FUZZ_CHECK(found != -1);
  const std::size_t at = static_cast<std::size_t>(found) - 1 + marker.size();
  FUZZ_CHECK(page.substr(at, value.size()) == value);
  FUZZ_CHECK(page.substr(at + value.size(), terminator.size()) == terminator);
  FUZZ_CHECK(trovix::find_text(value, terminator) == -1);
}

// `part` is `whole` with some bytes left out, the rest in their order.
bool is_subsequence(std::string_view part, std::string_view whole) {
  std::size_t at = 0;
  for (const char c : part) {
    at = whole.find(c, at);
    if (at == std::string_view::npos) return false;
    ++at;
  }
  return true;
}

void check_history_items(std::string_view value) {
  static const std::string close = trovix::gbk("）");
  const auto items = trovix::cut_history_items(value);
  std::size_t total = 0;
  for (const std::string& item : items) {
    FUZZ_CHECK(!item.empty());
    FUZZ_CHECK(trovix::trim_text(item) == item);
    FUZZ_CHECK(value.find(item) != std::string_view::npos);
    FUZZ_CHECK(trovix::find_text(item, close) == -1);
    total += item.size() + 2;
  }
  const std::string text = trovix::history_text(items);
  FUZZ_CHECK(text.size() == total);
  FUZZ_CHECK(items.empty() || (text.starts_with(items.front()) && text.ends_with("\r\n")));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  static const std::string version_marker = trovix::gbk("【最新版本号】");
  static const std::string address_marker = trovix::gbk("【更新地址】");
  static const std::string notice_marker = trovix::gbk("【滚动公告】");
  static const std::string link_marker = trovix::gbk("【公告链接】");
  static const std::string name_marker = trovix::gbk("【软件名称】");

  const std::string page = trovix::page_text(bytes);
  FUZZ_CHECK(page.find('\0') == std::string::npos);
  FUZZ_CHECK(bytes.starts_with(page));
  FUZZ_CHECK(page.size() == bytes.size() || bytes[page.size()] == '\0');

  const trovix::InfoPage info = trovix::read_info_page(page);
  check_value(page, version_marker, "b", info.newest_version);
  check_value(page, address_marker, "q", info.values.update_address);
  check_value(page, notice_marker, "o", info.values.scroll_notice);
  check_value(page, link_marker, "@", info.values.notice_link);
  // The program's name gains its suffix only when the page names it.
  const std::string& file = info.values.new_program_file;
  FUZZ_CHECK(file.empty() || (file.ends_with(".exe") && file.size() > 4));
  if (!file.empty())
    check_value(page, name_marker, "a", std::string_view(file).substr(0, file.size() - 4));
  for (const std::string* tagless : {&info.values.exit_link, &info.values.popup_content}) {
    FUZZ_CHECK(tagless->find('\0') == std::string::npos);
    FUZZ_CHECK(is_subsequence(*tagless, page));
  }
  const std::string& sha256 = info.values.update_sha256;
  FUZZ_CHECK(sha256.empty() || trovix::sha256_digits(sha256) == sha256);
  FUZZ_CHECK(sha256.empty() || !info.values.update_sha256_unreadable);
  for (const std::string& item : info.history) {
    FUZZ_CHECK(!item.empty() && trovix::trim_text(item) == item);
    FUZZ_CHECK(is_subsequence(item, page));
  }

  // The helpers on their own, over the whole text as one value.
  const std::string tagless = trovix::remove_paragraph_tags(page);
  FUZZ_CHECK(is_subsequence(tagless, page));
  if (page.find('<') == std::string::npos) FUZZ_CHECK(tagless == page);
  check_history_items(page);
  return 0;
}
