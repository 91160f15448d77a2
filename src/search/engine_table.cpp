#include "search/engine_table.h"

#include <atomic>

namespace trovix {

namespace {

constexpr bool numbered_in_order() {
  for (std::size_t i = 0; i < kEngineTable.size(); ++i) {
    const EngineInfo& info = kEngineTable[i];
    // The routines are left out: comparing a function's address is no
    // constant expression under the sanitizers' instrumentation, and every
    // row names its routines (a test calls each).
    if (info.number != static_cast<int>(i) + 1) return false;
    if (info.column_count() < 2 || info.columns[0].title != "ID") return false;
    if (info.link_column < 1 || info.link_column >= info.column_count()) return false;
    if (info.detail_column != -1 &&
        (info.detail_column < 1 || info.detail_column >= info.column_count()))
      return false;
  }
  return true;
}
// The radio buttons, the services keys and the dispatcher count on it.
static_assert(numbered_in_order(), "engines are numbered 1, 2, … in table order");

constexpr std::span<const EngineInfo> kProgramTable{kEngineTable};

std::atomic<const std::span<const EngineInfo>*> active_table{&kProgramTable};
std::atomic<unsigned> generation{0};

}  // namespace

std::span<const EngineInfo> engine_table() { return *active_table.load(); }

const EngineInfo* find_engine(int number) {
  for (const EngineInfo& info : engine_table())
    if (info.number == number) return &info;
  return nullptr;
}

EngineEntry engine_entry(int number) {
  if (number == 0) return run_test_engine;
  const EngineInfo* info = find_engine(number);
  return info == nullptr ? nullptr : info->entry;
}

ScopedEngineTable::ScopedEngineTable(std::span<const EngineInfo> table)
    : table_(table), previous_(active_table.exchange(&table_)) {
  ++generation;
}

ScopedEngineTable::~ScopedEngineTable() {
  active_table.store(previous_);
  ++generation;
}

unsigned engine_table_generation() { return generation.load(); }

}  // namespace trovix
