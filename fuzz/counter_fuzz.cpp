// The visit counter over arbitrary page bytes and counter numbers: the usage
// line is always the two captions with a value each, a value never holds its
// terminator, percent-encoded markers are found as plain ones are, and a
// counter number of any bytes stays the "id" value of the address's query.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "server/status_texts.h"
#include "web/codec.h"
#include "web/text_ops.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string today_marker = trovix::gbk("今天访问：");
  static const std::string total_marker = trovix::gbk("累计访问：");
  static const std::string today_caption = trovix::gbk("今日使用：");
  static const std::string total_caption = trovix::gbk("          累计使用：");
  FuzzedDataProvider input(data, size);
  const std::string id = input.ConsumeRandomLengthString(32);
  const std::string page = input.ConsumeRemainingBytesAsString();

  const std::string line = trovix::usage_line(page);
  const std::string decoded = trovix::url_decode(page, false);
  const std::string today = trovix::text_between(decoded, today_marker, "&#10;");
  const std::string total = trovix::text_between(decoded, total_marker, "&#10;");
  FUZZ_CHECK(line == today_caption + today + total_caption + total);
  FUZZ_CHECK(trovix::find_text(today, "&#10;") == -1);
  FUZZ_CHECK(trovix::find_text(total, "&#10;") == -1);
  FUZZ_CHECK(today.empty() || decoded.find(today_marker + today + "&#10;") != std::string::npos);
  FUZZ_CHECK(total.empty() || decoded.find(total_marker + total + "&#10;") != std::string::npos);
  // Escaping every byte of a page changes nothing it shows (a zero byte has
  // no escape that decodes to it, and a "%" would be decoded twice).
  if (page.find('\0') == std::string::npos && page.find('%') == std::string::npos)
    FUZZ_CHECK(trovix::usage_line(trovix::url_encode(page)) == line);

  // The counter number's bytes never add, end or cut the query's keys.
  const std::string page_address = "http://c/count1/count.asp";
  const std::string address = trovix::counter_address(page_address, id);
  const std::string head = page_address + "?id=";
  const std::string tail = "&sx=1&ys=43";
  FUZZ_CHECK(address.starts_with(head) && address.ends_with(tail));
  const std::string id_value =
      address.substr(head.size(), address.size() - head.size() - tail.size());
  for (const char c : id_value) {
    const auto byte = static_cast<unsigned char>(c);
    FUZZ_CHECK(c != '&' && c != '#' && c != '+' && byte > 0x20 && byte != 0x7F);
  }
  if (id.find('\0') == std::string::npos) FUZZ_CHECK(trovix::url_decode(id_value) == id);
  return 0;
}
