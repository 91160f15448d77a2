// Time to load an engine definition of N lines, most of them clean-up steps
// of one column (every step is read and checked): the time per line stays
// flat as N grows (the fitted complexity is reported). Run:
//   build/release-with-benchmarks/bench/definition_loader_bench
#include <benchmark/benchmark.h>

#include <string>

#include "definitions/definition_loader.h"

namespace {

std::string definition_of_lines(int lines) {
  std::string text = R"toml(format = 1
name = "long"
caption = "长站"
kind = "torrent"
sites = ["http://127.0.0.1:1/"]

[search]
path = "s?q={keyword}&p={page}"

[paging]
rows_per_page = 10
until = "short_page"

[[rows]]
pattern = '<li><b>(?<title>.*?)</b><a href="(?<magnet_link>magnet:[^"]*)">'

[[columns]]
role = "magnet_link"
header = "磁力链接"
width = 220

[[columns]]
role = "title"
header = "标题"
width = 400
clean = [
)toml";
  for (int line = 26; line < lines; line += 2)
    text += "  # step " + std::to_string(line) + "\n  { replace = [\"<em>\", \"\"] },\n";
  return text + "]\n";
}

void LoadDefinition(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const std::string text = definition_of_lines(lines);
  for (auto _ : state) {
    const trovix::LoadedDefinition loaded = trovix::load_definition_text(text, "long.toml");
    if (!loaded.ok()) state.SkipWithError("the definition has a problem");
    benchmark::DoNotOptimize(loaded);
  }
  state.SetComplexityN(lines);
  state.counters["lines"] = lines;
}
BENCHMARK(LoadDefinition)
    ->RangeMultiplier(2)
    ->Range(2500, 40000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

BENCHMARK_MAIN();
