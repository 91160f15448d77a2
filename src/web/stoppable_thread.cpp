#include "web/stoppable_thread.h"

#include <algorithm>
#include <condition_variable>
#include <optional>

namespace trovix {

struct StoppableThread::State {
  std::stop_source source;
  // Held while a step is delivered; recursive so that a step may stop its own thread.
  std::recursive_mutex gate;

  std::mutex finished_mutex;
  std::condition_variable finished_changed;
  bool finished = false;

  void stop() {
    source.request_stop();
    // A step that saw no stop before the line above may still be running: wait for it.
    std::lock_guard barrier(gate);
  }

  // Last, so it goes first: it may be running stop() on another thread.
  std::optional<std::stop_callback<std::function<void()>>> follow_parent;
};

std::stop_token StoppableThread::Context::stop_token() const {
  return state_ ? state_->source.get_token() : std::stop_token();
}

bool StoppableThread::Context::stop_requested() const {
  return state_ && state_->source.stop_requested();
}

std::unique_lock<std::recursive_mutex> StoppableThread::Context::open_gate() const {
  if (!state_) return {};
  std::unique_lock lock(state_->gate);
  if (state_->source.stop_requested()) lock.unlock();
  return lock;
}

void StoppableThread::Context::stop() const {
  if (state_) state_->stop();
}

bool StoppableThread::Context::finished() const {
  if (!state_) return true;
  std::lock_guard lock(state_->finished_mutex);
  return state_->finished;
}

void StoppableThread::Context::wait() const {
  if (!state_) return;
  std::unique_lock lock(state_->finished_mutex);
  state_->finished_changed.wait(lock, [this] { return state_->finished; });
}

StoppableThread::StoppableThread(std::function<void(const Context&)> work, RequestScope scope)
    : state_(std::make_shared<State>()) {
  State& state = *state_;
  if (scope.cancel.stop_possible())
    state.follow_parent.emplace(scope.cancel, std::function<void()>([&state] { state.stop(); }));
  scope.cancel = state.source.get_token();
  thread_ = std::thread(
      [context = Context(state_), work = std::move(work), scope = std::move(scope)]() mutable {
        {
          ScopedRequestScope installed(std::move(scope));
          // The work and everything it holds go before the thread counts as finished.
          std::function<void(const Context&)> running = std::move(work);
          running(context);
        }
        {
          std::lock_guard lock(context.state_->finished_mutex);
          context.state_->finished = true;
        }
        context.state_->finished_changed.notify_all();
      });
}

StoppableThread::~StoppableThread() {
  if (!joinable()) return;
  stop();
  join();
}

StoppableThread& StoppableThread::operator=(StoppableThread&& other) noexcept {
  if (this != &other) {
    if (joinable()) {
      stop();
      join();
    }
    state_ = std::move(other.state_);
    thread_ = std::move(other.thread_);
  }
  return *this;
}

void StoppableThread::stop() { context().stop(); }

bool StoppableThread::finished() const { return context().finished(); }

void StoppableThread::join() {
  if (thread_.joinable()) thread_.join();
}

void join_finished(std::vector<StoppableThread>& threads) {
  // Only threads past their work are joined here, so this waits for nothing
  // but their last statement.
  for (StoppableThread& thread : threads) {
    if (thread.finished()) thread.join();
  }
  std::erase_if(threads, [](const StoppableThread& thread) { return !thread.joinable(); });
}

}  // namespace trovix
