// The one shape of background work: work runs on a thread of its own with a
// stop token of its own, installed as that thread's request cancel, so
// stopping the thread abandons its pending request at once. What the work
// hands back goes through Context::deliver, which a stop shuts: once stop()
// has returned, no step is delivered. The owner joins the thread (the
// destructor stops and joins it). The search controller, the fetch pool, the
// download object and the window's background job all run on it.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

#include "web/request_scope.h"

namespace trovix {

class StoppableThread {
  struct State;

 public:
  // A handle on one thread's shared state, as its work and its owner see it;
  // copies share it and stay valid after the thread was joined.
  class Context {
   public:
    Context() = default;  // no thread: never stopped, always finished

    // The work's side.
    std::stop_token stop_token() const;
    bool stop_requested() const;
    // Runs `step` on the calling thread unless the thread was stopped, and
    // says whether it ran. stop() waits for a step in progress, so none runs
    // once stop() has returned. A step may stop its own thread; it must not
    // wait for the thread that calls stop().
    template <class Step>
    bool deliver(Step&& step) const {
      std::unique_lock lock = open_gate();
      if (!lock.owns_lock()) return false;
      std::forward<Step>(step)();
      return true;
    }

    // The owner's side (any thread). Raises the stop token, which abandons
    // the pending request at once, then waits only for a step being delivered.
    void stop() const;
    // The work has returned.
    bool finished() const;
    // Blocks until the work has returned. Never from the work itself.
    void wait() const;

   private:
    friend class StoppableThread;
    explicit Context(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::unique_lock<std::recursive_mutex> open_gate() const;
    std::shared_ptr<State> state_;
  };

  StoppableThread() = default;  // no thread
  // Starts `work(context)` on a new thread under `scope`, whose cancel is
  // replaced by the thread's own stop token. Stopping `scope.cancel` stops the
  // thread too: a thread working for a search is abandoned with the search.
  // Throws std::system_error when no thread can be made.
  explicit StoppableThread(std::function<void(const Context&)> work, RequestScope scope = {});
  // Stops the thread and joins it (a thread already joined is left as it is).
  ~StoppableThread();
  StoppableThread(StoppableThread&&) noexcept = default;
  // Stops and joins the thread held so far, as the destructor does, then takes `other`'s.
  StoppableThread& operator=(StoppableThread&& other) noexcept;

  // The shared handle (empty state when no thread was started).
  Context context() const { return Context(state_); }
  void stop();
  bool finished() const;
  // From any thread but its own; harmless when there is nothing to join.
  void join();
  bool joinable() const { return thread_.joinable(); }
  std::thread::id get_id() const { return thread_.get_id(); }

 private:
  std::shared_ptr<State> state_;
  std::thread thread_;
};

// Joins and drops the threads whose work has returned; the others keep
// running. Never waits on a request.
void join_finished(std::vector<StoppableThread>& threads);

}  // namespace trovix
