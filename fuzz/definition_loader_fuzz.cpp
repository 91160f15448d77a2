// The definition loader over arbitrary bytes, and over a sound definition
// with one of its lines replaced by arbitrary bytes (input starting with a
// zero byte: the next byte picks the line). Every problem names a line of the
// text; a newer format is refused in one line; and whatever the loader
// accepts is whole: its patterns compile, its roles are filled, and its row
// is one the engine list keeps.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "definitions/defined_engine.h"
#include "definitions/definition_loader.h"
#include "definitions/definition_text.h"
#include "fuzz_support.h"
#include "search/engine_list.h"

namespace {

constexpr std::string_view kSound = R"toml(format = 1
name = "fuzzed"
caption = "模糊站"
kind = "cloud_disk"
sites = ["http://127.0.0.1:1/", "https://b.example/x/"]
keyword = "gbk"
allowed_hosts = ["cdn.example"]
magnet_between = ["<a href=\"", "\""]

[search]
method = "post"
path = "s/{keyword}_{page}"
body = "q={keyword}"
redirect = "token"
token_between = ["/t/", "/"]

[first_page]
nothing_found = "没有"
count = '共 (\d+) 条'
time = '用时 ([\d.]+) 秒'

[paging]
path = "t/{token}/{page}?o={offset}"
rows_per_page = 10
until = "marker"
next_marker = "下一页"
page_limit = 5

[[rows]]
pattern = '''<a href="(?<detail_page>[^"]*)">(?<title>.*?)</a>'''

[[rows]]
pattern = '<i>(?<date>.*?)</i>'

[[columns]]
role = "title"
header = "标题"
width = 300
clean = [{ remove = "<b>" }, { replace = ["a", "b"] }, { between = ["[", "]"] }, { url_decode = "utf8" }, { html_decode = true }]

[[columns]]
role = "date"
header = "时间"
width = 90

[[columns]]
role = "share_address"
header = "链接"
width = 300

[[columns]]
role = "share_state"
header = "状态"
width = 60

[[follow_ups]]
from = "detail_page"
fills = "share_address"
address = "{site}{value}"
method = "post"
between = ['href="', '"']

[validity]
gone_phrases = ["已失效"]
)toml";

std::string with_line(std::size_t line, std::string_view text) {
  std::string out;
  std::size_t at = 0;
  for (std::size_t n = 0; at < kSound.size(); ++n) {
    const std::size_t end = kSound.find('\n', at);
    out += n == line ? text : kSound.substr(at, end - at);
    out += '\n';
    at = end + 1;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string text(input);
  if (input.size() >= 2 && input[0] == '\0') {
    const std::size_t lines =
        static_cast<std::size_t>(std::count(kSound.begin(), kSound.end(), '\n'));
    text = with_line(static_cast<unsigned char>(input[1]) % lines, input.substr(2));
  }
  const trovix::LoadedDefinition loaded = trovix::load_definition_text(text, "f.toml");
  const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  for (const trovix::DefinitionProblem& problem : loaded.problems) {
    FUZZ_CHECK(problem.file == "f.toml");
    FUZZ_CHECK(problem.line >= 1 && problem.line <= lines);
    FUZZ_CHECK(!problem.message.empty());
  }
  if (loaded.definition.format > trovix::kDefinitionFormatVersion)
    FUZZ_CHECK(loaded.problems.size() == 1);
  if (!loaded.ok()) return 0;

  const trovix::EngineDefinition& d = loaded.definition;
  FUZZ_CHECK(d.format == trovix::kDefinitionFormatVersion);
  FUZZ_CHECK(!d.name.empty() && !d.caption.empty() && !d.sites.empty());
  for (const std::string& site : d.sites) FUZZ_CHECK(trovix::address_problem(site).empty());
  FUZZ_CHECK(d.rows_per_page > 0 && d.page_limit > 0);
  FUZZ_CHECK(!d.rows.empty() && d.rows.size() <= 2);
  for (const trovix::RowPattern& row : d.rows) {
    FUZZ_CHECK(trovix::compile_pattern(row.pattern).compiles);
    FUZZ_CHECK(row.groups.size() == row.group_numbers.size() && !row.groups.empty());
  }
  for (const std::string* pattern : {&d.count_pattern, &d.time_pattern})
    if (!pattern->empty()) FUZZ_CHECK(trovix::compile_pattern(*pattern).capture_count >= 1);
  FUZZ_CHECK(!d.columns.empty() && d.columns.size() < trovix::kMaxEngineColumns);
  // The engine list keeps every row the loader lets through.
  const auto engine = trovix::make_defined_engine(d);
  FUZZ_CHECK(trovix::well_formed(engine->row()));
  const trovix::EngineList list({}, {&engine->row()});
  FUZZ_CHECK(list.defined().size() == 1 && list.by_name(d.name) == &engine->row());
  return 0;
}
