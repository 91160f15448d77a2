#include "search/all_engines_search.h"

#include <utility>

namespace trovix {

bool EngineReport::answered() const { return false; }
bool AllEnginesOutcome::any_answered() const { return false; }

struct AllEnginesSearch::Impl {
  Impl(ResultsList& list, SearchLog& log, ServiceAddresses addresses, const EngineList& engines)
      : list(list), log(log), addresses(std::move(addresses)), engines(engines) {}
  ResultsList& list;
  SearchLog& log;
  const ServiceAddresses addresses;
  const EngineList& engines;
};

AllEnginesSearch::AllEnginesSearch(ResultsList& list, SearchLog& log, ServiceAddresses addresses,
                                   const EngineList& engines)
    : impl_(std::make_unique<Impl>(list, log, std::move(addresses), engines)) {}
AllEnginesSearch::~AllEnginesSearch() = default;
bool AllEnginesSearch::start(const AllEnginesOptions&, AllEnginesHooks) { return false; }
void AllEnginesSearch::supersede() {}
void AllEnginesSearch::pause() {}
bool AllEnginesSearch::running() const { return false; }
void AllEnginesSearch::wait() {}
std::vector<MergedRow> AllEnginesSearch::rows() const { return {}; }
std::vector<EngineHit> AllEnginesSearch::hits() const { return {}; }
std::vector<MergedSource> AllEnginesSearch::sources_of(int) const { return {}; }
const ServiceAddresses& AllEnginesSearch::addresses() const { return impl_->addresses; }
const EngineList& AllEnginesSearch::engines() const { return impl_->engines; }

std::string skipped_engines_line(const std::vector<const EngineRow*>&) { return {}; }
std::string engine_outcome_line(const EngineReport&) { return {}; }
std::string summary_line(const AllEnginesOutcome&) { return {}; }
std::vector<int> parse_engine_numbers(std::string_view, const EngineList&) { return {}; }

}  // namespace trovix
