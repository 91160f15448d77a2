// Runs one search at a time on a worker thread of its own, whose requests
// follow the services file's time-out. A new search
// supersedes the running one: from the moment it starts, nothing the older
// search does reaches the list, the log or the Search button, and its
// requests are abandoned. Worker threads are joined by the controller.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "search/engine_row.h"
#include "search/results_list.h"
#include "search/search_log.h"
#include "sites/service_addresses.h"
#include "web/request_scope.h"

namespace trovix {

// The hooks are called on the worker thread. `ended` runs while the search's
// guard is held, so it must not wait for the UI thread (post to it instead):
// supersede() on the UI thread takes the same guard.
struct SearchHooks {
  std::function<std::string()> keyword{};  // reads the keyword box (GBK)
  // Called once when the search ends, after its closing lines are in the log,
  // unless a newer search has superseded it: give the Search button back
  // here. The outcome says how it ended (site_not_set when the engine still
  // had only its placeholder site, whatever the engine itself said).
  std::function<void(const SearchOutcome&)> ended{};
  // Told of every request the search makes, on the thread that made it
  // (the command line's --verbose); may be empty.
  RequestObserver request_observer{};
};

class SearchController {
 public:
  SearchController(ResultsList& list, SearchLog& log, ServiceAddresses addresses);
  ~SearchController();  // supersedes the running search and joins every worker
  SearchController(const SearchController&) = delete;
  SearchController& operator=(const SearchController&) = delete;

  // After this returns no write of an older search lands anywhere.
  void supersede();
  // Starts `engine` on a new worker thread (supersedes first). False when
  // the engine has no entry or no thread could be made.
  bool start(const EngineRow& engine, SearchHooks hooks);
  // Raises the running search's own stop token (Pause).
  void pause();
  bool running() const;
  // Blocks until the current search's engine has returned (command line, tests).
  void wait();

  const ServiceAddresses& addresses() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The search command without its message boxes, in its order: stop the
// previous search, count the columns, reset the log, empty the list, check the keyword, delete the
// columns from the last, disable Search, pick the engine, start it.
enum class SearchCommandResult { started, keyword_missing, no_engine };
// The keyword box's text until the user types (UTF-8): it is no keyword.
inline constexpr std::string_view kKeywordPlaceholder = "（请输入关键词）";
struct SearchCommandUi {
  std::string keyword_box_text;       // GBK
  const EngineRow* engine = nullptr;  // the checked engine; nullptr when none is checked
  std::function<void()> disable_search_button;
  SearchHooks hooks;
  // Set: the choice is not one engine (all engines at once); this starts it
  // in the engine's place, after the same steps, and says whether it did.
  std::function<bool()> start_instead;
};
SearchCommandResult search_command(SearchController& controller, ResultsList& list, SearchLog& log,
                                   const SearchCommandUi& ui);

}  // namespace trovix
