// A definition's row patterns and clean-up steps over arbitrary page bytes,
// without a network: the example definitions and one that uses two paired
// patterns and every kind of clean-up step. Whatever the page holds, every
// row has one cell per column, no page gives more rows than a full page, and
// the saved-page listing shows UTF-8.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "definitions/defined_engine.h"
#include "definitions/definition_loader.h"
#include "fuzz_support.h"

namespace {

// A definition kept in memory so the loader and the page reader run without example files: the
// title's steps run in order, so "<b>" becomes "[" before "</b>" is removed and the text is then
// cut between "[" and "]", while the date is HTML-decoded before being cut between "2" and "日".
constexpr std::string_view kEveryStep = R"toml(format = 1
name = "every_step"
caption = "清理步骤"
kind = "cloud_disk"
sites = ["http://127.0.0.1:1/"]
[search]
path = "s?q={keyword}&p={page}"
[first_page]
nothing_found = "没有"
count = '共(\d+)条'
time = '用时(.*?)秒'
[paging]
rows_per_page = 12
until = "marker"
next_marker = "下一页"
[[rows]]
pattern = '<a href="(?<detail_page>[^"]*)">(?<title>.*?)</a>'
[[rows]]
pattern = '<i>(?<date>.*?)</i>(?:<s>(?<size>.*?)</s>)?'
[[columns]]
role = "title"
header = "标题"
width = 300
clean = [
  { replace = ["<b>", "["] },
  { remove = "</b>" },
  { between = ["[", "]"] },
  { url_decode = "utf8" },
  { url_decode = "gbk" },
  { html_decode = true },
  { prefix_site = true },
]
[[columns]]
role = "date"
header = "时间"
width = 90
clean = [{ html_decode = true }, { between = ["2", "日"] }]
[[columns]]
role = "size"
header = "大小"
width = 60
[[columns]]
role = "share_address"
header = "链接"
width = 200
[[columns]]
role = "share_state"
header = "状态"
width = 60
[[follow_ups]]
from = "detail_page"
fills = "share_address"
address = "{site}{value}"
between = ['href="', '"']
)toml";

// Loads the in-memory definition first, then the three example files; any definition that fails
// prints each of its problems and aborts, so a broken definition stops the run before the first
// input instead of being skipped.
std::vector<std::unique_ptr<trovix::DefinedEngine>> load_engines() {
  std::vector<std::unique_ptr<trovix::DefinedEngine>> engines;
  auto keep = [&engines](trovix::LoadedDefinition loaded) {
    if (!loaded.ok()) {
      for (const auto& problem : loaded.problems)
        std::fprintf(stderr, "%s\n", problem.text().c_str());
      std::abort();
    }
    engines.push_back(trovix::make_defined_engine(std::move(loaded.definition)));
  };
  keep(trovix::load_definition_text(kEveryStep, "every_step.toml"));
  for (const char* name : {"engine2.toml", "engine5.toml", "utf8bt.toml"})
    keep(
        trovix::load_definition_file(std::string(TROVIX_SOURCE_DIR) + "/examples/engines/" + name));
  return engines;
}

// Checks lead and continuation bytes only: a byte below 0x80 takes no continuation, 0xC2 to 0xDF
// one, 0xE0 to 0xEF two, 0xF0 and above three, and anything else is marked 9 and rejected.
bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::size_t extra = c < 0x80 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : 9;
    // Fails on a rejected lead byte or on a sequence cut off by the end, for example "\xE4\xB8" as
    // the last two bytes: two continuations are needed, but only two bytes remain, counting the
    // lead.
    if (extra == 9 || text.size() - i <= extra) return extra == 0;
    for (std::size_t k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Static, so the definitions are loaded and compiled once per process rather than once per
  // input.
  static const auto engines = load_engines();
  // The last byte picks the definition; the rest is the page.
  FuzzedDataProvider input(data, size);
  const auto& engine = *engines[input.ConsumeIntegralInRange<std::size_t>(0, engines.size() - 1)];
  const std::string page = input.ConsumeRemainingBytesAsString();
  const trovix::EngineDefinition& definition = engine.definition();

  const trovix::DefinedPage read =
      trovix::read_defined_page(definition, page, "http://127.0.0.1:1/");
  FUZZ_CHECK(static_cast<int>(read.rows.size()) <= definition.rows_per_page);
  for (const auto& cells : read.rows) FUZZ_CHECK(cells.size() == definition.columns.size());

  // The saved-page reader gets the same bytes, so both readers see identical input and can be
  // checked against the same row bound.
  const trovix::SavedPageRows saved = trovix::rows_of_saved_page(definition, page);
  FUZZ_CHECK(static_cast<int>(saved.rows.size()) <= definition.rows_per_page);
  for (const auto& cells : saved.rows) {
    FUZZ_CHECK(cells.size() == definition.columns.size());
    for (const std::string& cell : cells) FUZZ_CHECK(valid_utf8(cell));
  }
  FUZZ_CHECK(valid_utf8(saved.count_text));
  return 0;
}
