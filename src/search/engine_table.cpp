#include "search/engine_table.h"

namespace trovix {

namespace {

constexpr bool numbered_in_order() {
  for (std::size_t i = 0; i < kEngineTable.size(); ++i) {
    const EngineInfo& info = kEngineTable[i];
    // The entry is left out: comparing a function's address is no constant
    // expression under the sanitizers' instrumentation, and every row names
    // its routine (a test calls each).
    if (info.number != static_cast<int>(i) + 1) return false;
    if (info.column_count() < 2 || info.columns[0].title != "ID") return false;
    if (info.link_column < 1 || info.link_column >= info.column_count()) return false;
  }
  return true;
}
// The radio buttons, the services keys and the dispatcher count on it.
static_assert(numbered_in_order(), "engines are numbered 1, 2, … in table order");

}  // namespace

EngineEntry engine_entry(int number) {
  if (number == 0) return run_test_engine;
  const EngineInfo* info = find_engine(number);
  return info == nullptr ? nullptr : info->entry;
}

}  // namespace trovix
