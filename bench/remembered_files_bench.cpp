// The start's reading of the search history and the settings, and one write
// of each: a full history (50 keywords of the longest kept size, the largest
// file the program writes), a 10 MB file in its place (refused by its size),
// and the atomic replacement the writer thread makes after a search.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "search/remembered_settings.h"
#include "search/search_history.h"
#include "web/file_replace.h"

namespace {

namespace fs = std::filesystem;

struct Folder {
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "trovix-bench-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

trovix::SearchHistory full_history(std::size_t keyword_bytes) {
  trovix::SearchHistory history;
  for (int i = 0; i < 50; ++i) {
    std::string keyword = std::to_string(i) + " 关键词\\";
    while (keyword.size() < keyword_bytes) keyword += "电影 1080p\n";
    keyword.resize(keyword_bytes);
    history.record(keyword);
  }
  return history;
}

void BM_LoadHistory(benchmark::State& state) {
  Folder folder;
  const fs::path file = folder.path / "search_history.txt";
  const trovix::SearchHistory history = full_history(static_cast<std::size_t>(state.range(0)));
  std::ofstream(file, std::ios::binary) << history.file_bytes();
  for (auto _ : state) benchmark::DoNotOptimize(trovix::load_search_history(file));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(file)));
}
// Typical keywords, and the longest kept ones (about 230 KB of file).
BENCHMARK(BM_LoadHistory)->Arg(24)->Arg(4000)->Unit(benchmark::kMicrosecond);

void BM_LoadTenMegabyteHistory(benchmark::State& state) {
  Folder folder;
  const fs::path file = folder.path / "search_history.txt";
  {
    std::ofstream out(file, std::ios::binary);
    const std::string junk(1 << 20, 'x');
    for (int i = 0; i < 10; ++i) out << junk;
  }
  for (auto _ : state) benchmark::DoNotOptimize(trovix::load_search_history(file));
}
BENCHMARK(BM_LoadTenMegabyteHistory)->Unit(benchmark::kMicrosecond);

void BM_LoadSettings(benchmark::State& state) {
  Folder folder;
  const fs::path file = folder.path / "settings.ini";
  trovix::RememberedSettings settings;
  settings.engine = 5;
  settings.filter_words = "1080p -预告 \"第八季\"";
  settings.min_size = "700MB";
  std::ofstream(file, std::ios::binary) << trovix::settings_file_bytes(settings);
  for (auto _ : state) benchmark::DoNotOptimize(trovix::load_remembered_settings(file, 6));
}
BENCHMARK(BM_LoadSettings)->Unit(benchmark::kMicrosecond);

// What the writer thread does after a search: the whole file replaced, synced.
void BM_WriteHistory(benchmark::State& state) {
  Folder folder;
  const fs::path file = folder.path / "search_history.txt";
  const std::string bytes = full_history(static_cast<std::size_t>(state.range(0))).file_bytes();
  for (auto _ : state) benchmark::DoNotOptimize(trovix::replace_file_atomically(file, bytes));
}
BENCHMARK(BM_WriteHistory)->Arg(24)->Arg(4000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
