#include "server/info_page.h"

#include "server/sha256.h"
#include "web/codec.h"
#include "web/gbk_scan.h"
#include "web/text_ops.h"

namespace trovix {

namespace {

struct Marker {
  std::string text;
  std::string terminator;
};

// The markers in GBK, converted once.
struct Markers {
  Marker newest_version{gbk("【最新版本号】"), "b"};
  Marker update_address{gbk("【更新地址】"), "q"};
  Marker program_name{gbk("【软件名称】"), "a"};
  Marker exit_link{gbk("【弹窗链接】"), "e"};
  Marker popup_content{gbk("【弹窗内容】"), "f"};
  Marker scroll_notice{gbk("【滚动公告】"), "o"};
  Marker notice_link{gbk("【公告链接】"), "@"};
  Marker history{gbk("【更新内容】"), "c"};
  // Newer than the rest: the update file's checksum. Its terminator is a
  // marker of its own, since any one letter could be a hexadecimal digit.
  Marker update_sha256{gbk("【SHA256】"), gbk("【/SHA256】")};
};

const Markers& markers() {
  static const Markers instance;
  return instance;
}

std::string value_of(std::string_view page, const Marker& marker) {
  // From the start, letter case respected: the first marker counts, and its
  // value ends at the next byte equal to the terminator.
  return text_between(page, marker.text, marker.terminator, 1, false);
}

// Bytes at i that only lay the checksum out: white space (line breaks, tabs
// and the full-width blank included), a tag such as <p> or <br/>, or &nbsp;.
std::size_t layout_at(std::string_view value, std::size_t i) {
  const char c = value[i];
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  if (value.substr(i, 2) == "\xA1\xA1") return 2;
  if (c == '<') {
    // '>' is below every second byte, so it always ends the tag.
    const std::size_t close = value.find('>', i);
    return close == std::string_view::npos ? 0 : close + 1 - i;
  }
  if (compare_text(value.substr(i, 6), "&nbsp;", false) == 0) return 6;
  return 0;
}

// The checksum as the page lays it out, without the layout before and after
// it (walked forwards, so a full-width blank is never taken from the middle
// of a character).
std::string_view without_layout(std::string_view value) {
  std::size_t first = std::string_view::npos;
  std::size_t end = 0;
  for (std::size_t i = 0; i < value.size();) {
    if (const std::size_t layout = layout_at(value, i)) {
      i += layout;
      continue;
    }
    if (first == std::string_view::npos) first = i;
    i += scan::character_size(value, i);
    end = i;
  }
  return first == std::string_view::npos ? std::string_view() : value.substr(first, end - first);
}

// The checksum between its markers. Half a pair names none, as on pages from
// before the checksum; a whole pair around anything but 64 hexadecimal digits
// names one that no file can match.
void read_checksum(std::string_view page, ServerValues& values) {
  const Marker& marker = markers().update_sha256;
  const int open = find_text(page, marker.text);
  if (open == -1) return;
  const int from = open + text_length(marker.text);
  const int close = find_text(page, marker.terminator, from);
  if (close == -1) return;
  const std::optional<std::string> digits =
      sha256_digits(without_layout(text_mid(page, from, close - from)));
  if (digits) {
    values.update_sha256 = *digits;
  } else {
    values.update_sha256_unreadable = true;
  }
}

}  // namespace

std::string page_text(std::string_view bytes) {
  const std::size_t zero = bytes.find('\0');
  return std::string(zero == std::string_view::npos ? bytes : bytes.substr(0, zero));
}

std::string remove_paragraph_tags(std::string_view value) {
  return replace_many(value, -1, 1, false, "</p>", "", "<p>", "");
}

std::vector<std::string> cut_history_items(std::string_view value) {
  static const std::string open = gbk("（");
  static const std::string close = gbk("）");
  std::vector<std::string> items;
  int at = 1;
  for (;;) {
    const int left = find_text(value, open, at);
    if (left == -1) break;
    const int content = left + text_length(open);
    const int right = find_text(value, close, content);
    if (right == -1) break;
    std::string item = trim_text(text_mid(value, content, right - content));
    if (item.empty()) {
      // The "（" may open the next item, so the search resumes right after it.
      at = content;
    } else {
      items.push_back(std::move(item));
      at = right;
    }
  }
  return items;
}

std::string history_text(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) {
    text += item;
    text += "\r\n";
  }
  return text;
}

InfoPage read_info_page(std::string_view page) {
  const Markers& m = markers();
  InfoPage info;
  info.newest_version = value_of(page, m.newest_version);
  info.values.update_address = value_of(page, m.update_address);
  // The page names the program without its suffix; a missing name stays empty.
  info.values.new_program_file = value_of(page, m.program_name);
  if (!info.values.new_program_file.empty()) info.values.new_program_file += ".exe";
  info.values.exit_link = remove_paragraph_tags(value_of(page, m.exit_link));
  info.values.popup_content = remove_paragraph_tags(value_of(page, m.popup_content));
  info.values.scroll_notice = value_of(page, m.scroll_notice);
  info.values.notice_link = value_of(page, m.notice_link);
  read_checksum(page, info.values);
  info.history = cut_history_items(remove_paragraph_tags(value_of(page, m.history)));
  return info;
}

bool info_page_recognised(std::string_view bytes) {
  return !read_info_page(page_text(bytes)).newest_version.empty();
}

}  // namespace trovix
