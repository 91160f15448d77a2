// A test suite that runs engines end to end against one site simulator
// process: the engine runs synchronously on a SearchContext over an in-memory
// list, and the run records the log text (the closing line written after the
// engine returns, as the search controller writes it) and how it ended.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "search/engine_common.h"
#include "search/engine_row.h"
#include "search/engine_sites.h"
#include "search/engines/engines.h"
#include "search/outcome_printing.h"
#include "search/results_list.h"
#include "search/search_context.h"
#include "sites/service_addresses.h"
#include "support/simulator_requests.h"
#include "support/sitesim_process.h"
#include "web/codec.h"
#include "web/web_request.h"

namespace trovix::testing {

struct EngineRun {
  MemoryResultsList list;
  std::string log;  // every text the engine appended, then its closing line, GBK
  SearchOutcome outcome;
  int keyword_reads = 0;
  // The requests the simulator received during the run ("METHOD TARGET"),
  // sorted: fetched ahead, they may arrive in any order.
  std::vector<std::string> requests;

  int rows() const { return list.row_count(); }
  std::string cell(int row, int column) const { return list.cell_text(row, column); }
};

class EngineTest : public ::testing::Test {
 protected:
  // Sees every text the engine appends, with the run's stop source (Pause).
  using LogHook = std::function<void(std::string_view text, std::stop_source& pause)>;

  static void SetUpTestSuite() {
    sim_ = std::make_unique<SiteSimulator>();
    addresses_ = default_service_addresses();
    ASSERT_TRUE(load_service_addresses(sim_->services_file(), addresses_).empty());
    set_web_ca_file(sim_->ca_file());
  }
  static void TearDownTestSuite() { sim_.reset(); }

  // Runs `engine` on `keyword` (GBK).
  static std::unique_ptr<EngineRun> run(const EngineRow& engine, const std::string& keyword,
                                        const LogHook& hook = {}) {
    auto result = std::make_unique<EngineRun>();
    take_requests(*sim_);
    std::stop_source pause;
    SearchContext context{
        engine,
        [&] {
          ++result->keyword_reads;
          return keyword;
        },
        result->list,
        [&](std::string_view text) {
          result->log += text;
          if (hook) hook(text, pause);
        },
        pause.get_token(),
        addresses_,
    };
    result->outcome = engine.entry(context);
    result->log += result->outcome.closing_line;
    result->requests = take_requests(*sim_);
    std::sort(result->requests.begin(), result->requests.end());
    return result;
  }

  // Raises Pause as soon as `text` is appended to the log.
  static LogHook pause_on(std::string text) {
    return [text = std::move(text)](std::string_view appended, std::stop_source& pause) {
      if (appended == text) pause.request_stop();
    };
  }

  // The progress lines of passes first … last.
  static std::string progress(const EngineRow& engine, int first, int last) {
    std::string lines;
    for (int pass = first; pass <= last; ++pass) lines += page_progress_line(engine, pass);
    return lines;
  }

  // The engine's first address on the simulator.
  static std::string site(const EngineRow& engine) {
    return engine_sites(addresses_, engine).front();
  }

  // Points the engine at `sites`, the first one first.
  static void use_sites(const EngineRow& engine, std::vector<std::string> sites) {
    addresses_.sites[std::string(engine.services_key)] = std::move(sites);
  }

  static std::unique_ptr<SiteSimulator> sim_;
  static ServiceAddresses addresses_;
};

inline std::unique_ptr<SiteSimulator> EngineTest::sim_;
inline ServiceAddresses EngineTest::addresses_;

// Rows whose column 0 does not hold its 1-based number, as text for a failure
// message (empty when every row is numbered in order).
inline std::string misnumbered_rows(const EngineRun& run) {
  std::string wrong;
  for (int row = 0; row < run.rows(); ++row)
    if (run.cell(row, 0) != std::to_string(row + 1)) wrong += std::to_string(row) + " ";
  return wrong;
}

// Rows (0-based) whose every column after the number is empty.
inline std::vector<int> bare_rows(const EngineRun& run) {
  std::vector<int> bare;
  const int columns = run.list.column_count();
  for (int row = 0; row < run.rows(); ++row) {
    bool empty = true;
    for (int column = 1; column < columns; ++column) empty = empty && run.cell(row, column).empty();
    if (empty) bare.push_back(row);
  }
  return bare;
}

}  // namespace trovix::testing
