#include "search/engine_list.h"

#include <algorithm>
#include <utility>

namespace trovix {

EngineList::EngineList(std::vector<const EngineRow*> rows) : rows_(std::move(rows)) {
  std::erase_if(rows_, [](const EngineRow* row) { return row == nullptr || !well_formed(*row); });
  for (const EngineRow* row : rows_)
    if (row->offered) offered_.push_back(row);
}

const EngineRow* EngineList::by_number(int number) const {
  if (number >= 1 && number <= static_cast<int>(offered_.size()))
    return offered_[static_cast<std::size_t>(number - 1)];
  if (number == 0) {
    const auto hidden = std::find_if(rows_.begin(), rows_.end(),
                                     [](const EngineRow* row) { return !row->offered; });
    if (hidden != rows_.end()) return *hidden;
  }
  return nullptr;
}

int EngineList::number_of(const EngineRow* row) const {
  if (row == nullptr) return -1;
  if (const auto at = std::find(offered_.begin(), offered_.end(), row); at != offered_.end())
    return static_cast<int>(at - offered_.begin()) + 1;
  return by_number(0) == row ? 0 : -1;
}

const EngineRow* EngineList::by_key(std::string_view key) const {
  for (const EngineRow* row : rows_)
    if (!key.empty() && row->services_key == key) return row;
  return nullptr;
}

}  // namespace trovix
