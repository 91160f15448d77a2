#include "search/search_controller.h"

#include <exception>
#include <memory>
#include <mutex>
#include <stop_token>
#include <system_error>
#include <utility>
#include <vector>

#include "search/engine_sites.h"
#include "search/search_context.h"
#include "web/codec.h"
#include "web/stoppable_thread.h"

namespace trovix {

namespace {

// One search, as its owner sees it: its own Pause token and the thread it
// runs on (set before the search is published as current).
struct Session {
  std::stop_source pause;  // Pause: the engine finishes its page, writes its stop line
  StoppableThread::Context thread;
};

// Every write of the engine is delivered through its thread's gate, which
// supersede() shuts: once the thread is stopped, no later write lands.
using Gate = StoppableThread::Context;

// The list as the engine sees it: writes pass only while the search is
// current; reads go straight through (a superseded engine reading a newer
// search's rows harms nobody, since it cannot write).
class GuardedResultsList final : public ResultsList {
 public:
  GuardedResultsList(ResultsList& target, const Gate& gate) : target_(target), gate_(gate) {}

  void insert_column(int index, std::string_view title, int width) override {
    gate_.deliver([&] { target_.insert_column(index, title, width); });
  }
  void delete_column(int index) override {
    gate_.deliver([&] { target_.delete_column(index); });
  }
  int column_count() const override { return target_.column_count(); }
  std::string header_text(int column) const override { return target_.header_text(column); }
  int column_width(int column) const override { return target_.column_width(column); }

  int insert_row() override {
    int row = -1;
    gate_.deliver([&] { row = target_.insert_row(); });
    return row;
  }
  void delete_all_rows() override {
    gate_.deliver([&] { target_.delete_all_rows(); });
  }
  int row_count() const override { return target_.row_count(); }
  std::string cell_text(int row, int column) const override {
    return target_.cell_text(row, column);
  }
  void set_cell_text(int row, int column, std::string_view text) override {
    gate_.deliver([&] { target_.set_cell_text(row, column, text); });
  }
  int cell_image(int row, int column) const override { return target_.cell_image(row, column); }
  void set_cell_image(int row, int column, int image) override {
    gate_.deliver([&] { target_.set_cell_image(row, column, image); });
  }
  int state_image(int row) const override { return target_.state_image(row); }
  void set_state_image(int row, int image) override {
    gate_.deliver([&] { target_.set_state_image(row, image); });
  }
  std::int32_t item_value(int row) const override { return target_.item_value(row); }
  void set_item_value(int row, std::int32_t value) override {
    gate_.deliver([&] { target_.set_item_value(row, value); });
  }
  int selected_row() const override { return target_.selected_row(); }
  void select_row(int row) override {
    gate_.deliver([&] { target_.select_row(row); });
  }
  void ensure_visible(int row) override {
    gate_.deliver([&] { target_.ensure_visible(row); });
  }
  int append_row(const std::vector<std::string>& cells) override {
    int row = -1;
    gate_.deliver([&] { row = target_.append_row(cells); });
    return row;
  }

 private:
  ResultsList& target_;
  const Gate& gate_;
};

}  // namespace

struct SearchController::Impl {
  Impl(ResultsList& list, SearchLog& log, ServiceAddresses addresses)
      : list(list), log(log), addresses(std::move(addresses)) {}

  void run(const Session& session, const Gate& gate, const EngineRow& engine,
           const SearchHooks& hooks);
  std::shared_ptr<Session> current_session() const {
    std::lock_guard lock(mutex);
    return current;
  }

  ResultsList& list;
  SearchLog& log;
  const ServiceAddresses addresses;

  mutable std::mutex mutex;  // guards `current` and `threads`
  std::shared_ptr<Session> current;
  std::vector<StoppableThread> threads;  // the current search's and superseded ones still ending
};

void SearchController::Impl::run(const Session& session, const Gate& gate, const EngineRow& engine,
                                 const SearchHooks& hooks) {
  SearchOutcome outcome;
  {
    // The thread's scope already abandons its requests on supersede; the
    // search adds the services file's time-out and the observer.
    RequestScope scope = current_request_scope();
    scope.default_timeout_seconds = addresses.timeout_seconds;
    if (hooks.request_observer) {
      scope.observer =
          std::make_shared<const RequestObserver>([&hooks, &gate](const RequestRecord& record) {
            gate.deliver([&] { hooks.request_observer(record); });
          });
    }
    ScopedRequestScope search_scope(std::move(scope));
    GuardedResultsList results(list, gate);
    SearchContext context{
        engine,
        [&hooks] { return hooks.keyword ? hooks.keyword() : std::string(); },
        results,
        [this, &gate](std::string_view text) { gate.deliver([&] { log.append(text); }); },
        session.pause.get_token(),
        addresses,
    };
    try {
      outcome = engine.entry(context);
    } catch (const std::exception& error) {
      // Nothing throws by design; should an allocation fail anyway, the search
      // simply ends here and the button comes back below.
      outcome = {.ending = SearchEnding::failed, .closing_line = {}, .reason = error.what()};
    } catch (...) {
      outcome = {.ending = SearchEnding::failed, .closing_line = {}, .reason = "unknown error"};
    }
  }
  // The one place a search's ending becomes its last line and the Search
  // button's return, unless a newer search owns both. An engine that still
  // has only its placeholder site cannot have found anything: the front ends
  // say where its site is set.
  if (engine.offered && engine_unconfigured(addresses, engine))
    outcome.ending = SearchEnding::site_not_set;
  gate.deliver([&] {
    if (!outcome.closing_line.empty()) log.append(outcome.closing_line);
    if (hooks.ended) hooks.ended(outcome);
  });
}

SearchController::SearchController(ResultsList& list, SearchLog& log, ServiceAddresses addresses)
    : impl_(std::make_unique<Impl>(list, log, std::move(addresses))) {}

SearchController::~SearchController() {
  supersede();
  std::vector<StoppableThread> threads;
  {
    std::lock_guard lock(impl_->mutex);
    threads.swap(impl_->threads);
  }
  // Every thread has been stopped and its requests abandoned: each ends
  // within one page pass of its engine, and is joined as `threads` goes.
}

void SearchController::supersede() {
  std::shared_ptr<Session> old;
  {
    std::lock_guard lock(impl_->mutex);
    old = std::move(impl_->current);
  }
  if (!old) return;
  // Waits for a write in progress; every later one is dropped, and the
  // pending request is abandoned.
  old->thread.stop();
  old->pause.request_stop();
}

bool SearchController::start(const EngineRow& engine, SearchHooks hooks) {
  if (engine.entry == nullptr) return false;
  supersede();

  auto session = std::make_shared<Session>();
  std::lock_guard lock(impl_->mutex);
  join_finished(impl_->threads);
  try {
    StoppableThread thread([impl = impl_.get(), session, &engine, hooks = std::move(hooks)](
                               const Gate& gate) { impl->run(*session, gate, engine, hooks); });
    session->thread = thread.context();
    impl_->threads.push_back(std::move(thread));
  } catch (const std::system_error&) {
    return false;  // no thread could be made: nothing started
  }
  impl_->current = std::move(session);
  return true;
}

void SearchController::pause() {
  std::lock_guard lock(impl_->mutex);
  if (impl_->current) impl_->current->pause.request_stop();
}

bool SearchController::running() const {
  const std::shared_ptr<Session> current = impl_->current_session();
  return current && !current->thread.finished();
}

void SearchController::wait() {
  if (const std::shared_ptr<Session> current = impl_->current_session()) current->thread.wait();
}

const ServiceAddresses& SearchController::addresses() const { return impl_->addresses; }

SearchCommandResult search_command(SearchController& controller, ResultsList& list, SearchLog& log,
                                   const SearchCommandUi& ui) {
  static const std::string connecting_line = gbk("<<<连接服务器中，请稍后...\r\n");
  static const std::string placeholder = gbk(kKeywordPlaceholder);

  // Each search has its own stop token; ending the old search replaces
  // clearing a shared flag, and keeps its late writes out of what follows.
  // It comes first: a column count read before it could miss columns the old
  // search inserts meanwhile, and those would stay behind.
  controller.supersede();
  const int columns = list.column_count();
  log.clear();
  log.append(connecting_line);
  list.delete_all_rows();
  if (ui.keyword_box_text.empty() || ui.keyword_box_text == placeholder)
    return SearchCommandResult::keyword_missing;
  for (int i = 1; i <= columns; ++i) list.delete_column(columns - i);
  if (ui.disable_search_button) ui.disable_search_button();

  if (ui.start_instead)
    return ui.start_instead() ? SearchCommandResult::started : SearchCommandResult::no_engine;
  if (ui.engine == nullptr || !controller.start(*ui.engine, ui.hooks))
    return SearchCommandResult::no_engine;
  return SearchCommandResult::started;
}

}  // namespace trovix
