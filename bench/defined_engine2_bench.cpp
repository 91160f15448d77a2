// The definition of site 2 (examples/engines/engine2.toml) against 种子引擎2
// itself: the same 20 result pages of the site simulator (400 hits), listed
// by the built-in engine and by the defined one, and the reading of one page
// without the network. The defined engine is meant to stay within 1.2 times
// the built-in engine's time per page.
//
//   build/default/bench/defined_engine2_bench --benchmark_repetitions=5
//
// items_per_second counts result pages. The simulator runs as its own
// process, so its CPU time is not counted.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "definitions/defined_engine.h"
#include "definitions/definition_loader.h"
#include "engine_bench_support.h"
#include "search/engines/engines.h"
#include "web/web_request.h"

namespace {

// 400 hits: twenty full pages.
constexpr const char* kKeyword = "bench400";
constexpr int kPages = 20;

const trovix::DefinedEngine& defined_engine2() {
  static const std::unique_ptr<trovix::DefinedEngine> engine = [] {
    trovix::LoadedDefinition loaded = trovix::load_definition_file(
        std::string(TROVIX_SOURCE_DIR) + "/examples/engines/engine2.toml");
    return trovix::make_defined_engine(std::move(loaded.definition));
  }();
  return *engine;
}

trovix::ServiceAddresses sites() {
  trovix::ServiceAddresses addresses = trovix::bench::simulator_addresses();
  addresses.sites["defined2"] = trovix::engine_sites(addresses, trovix::kEngine2Row);
  return addresses;
}

void search(benchmark::State& state, const trovix::EngineRow& engine) {
  const trovix::ServiceAddresses addresses = sites();
  int rows = 0;
  for (auto _ : state) rows = trovix::bench::run_engine_once(engine, kKeyword, addresses);
  if (rows != kPages * 20) state.SkipWithError("the search did not list 400 rows");
  state.SetItemsProcessed(state.iterations() * kPages);
}

void BM_engine2_search(benchmark::State& state) { search(state, trovix::kEngine2Row); }
void BM_defined_engine2_search(benchmark::State& state) { search(state, defined_engine2().row()); }

// One full page read out of its bytes, the engine's own work per page.
std::string full_page() {
  const trovix::ServiceAddresses addresses = sites();
  return trovix::web_request(trovix::engine_sites(addresses, trovix::kEngine2Row).front() +
                             "search?keyword=" + kKeyword + "&p=2");
}

void BM_engine2_page(benchmark::State& state) {
  const std::string page = full_page();
  std::size_t rows = 0;
  for (auto _ : state) rows = trovix::engine2_page_rows(page).size();
  if (rows != 20) state.SkipWithError("the page did not give 20 rows");
  state.SetItemsProcessed(state.iterations());
}

void BM_defined_engine2_page(benchmark::State& state) {
  const std::string page = full_page();
  std::size_t rows = 0;
  for (auto _ : state)
    rows = trovix::read_defined_page(defined_engine2().definition(), page, "").rows.size();
  if (rows != 20) state.SkipWithError("the page did not give 20 rows");
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_engine2_search)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_defined_engine2_search)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_engine2_page)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_defined_engine2_page)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
