// The engines a run offers, in their order: a value handed to what needs it
// (the search controller, the command line, the window, the sites page, the
// site check), so a test builds its own list instead of changing the
// program's. The offered engines are numbered 1, 2, … in order (the radio
// buttons' order and the command line's --engine N); number 0 is the first
// row that is not offered, the built-in test engine.
#pragma once

#include <string_view>
#include <vector>

#include "search/engine_row.h"

namespace trovix {

class EngineList {
 public:
  EngineList() = default;
  explicit EngineList(std::vector<const EngineRow*> rows);

  // Every row, offered or not, in order.
  const std::vector<const EngineRow*>& rows() const { return rows_; }
  // The rows the window and the help offer, in order: number i + 1 is offered()[i].
  const std::vector<const EngineRow*>& offered() const { return offered_; }

  // The row numbered `number`, nullptr when there is none.
  const EngineRow* by_number(int number) const;
  // The number of `row` (see above), -1 when the row is not in the list.
  int number_of(const EngineRow* row) const;
  // The row whose services key is `key`, nullptr when there is none.
  const EngineRow* by_key(std::string_view key) const;

 private:
  std::vector<const EngineRow*> rows_;
  std::vector<const EngineRow*> offered_;
};

// The program's engines: the six sites and the built-in test engine.
const EngineList& program_engines();

}  // namespace trovix
