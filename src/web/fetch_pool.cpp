#include "web/fetch_pool.h"

#include <utility>

namespace trovix {

FetchPool::FetchPool(int size) {
  const int count = size < 1 ? 1 : size;
  threads_.reserve(static_cast<std::size_t>(count));
  try {
    for (int i = 0; i < count; ++i)
      threads_.emplace_back([this](const StoppableThread::Context&) { work(); },
                            current_request_scope());
  } catch (...) {
    // No thread could be made: the ones already waiting must end before
    // their destructors join them.
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    wake_.notify_all();
    throw;
  }
}

FetchPool::~FetchPool() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    dropped.swap(queue_);
  }
  for (StoppableThread& thread : threads_) thread.stop();
  wake_.notify_all();
  for (StoppableThread& thread : threads_) thread.join();
  // `dropped` goes here: its results are never delivered (broken promises
  // that no one waits for).
}

void FetchPool::enqueue(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (closing_) return;
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void FetchPool::work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return closing_ || !queue_.empty(); });
      if (closing_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    job();  // a packaged task: what it throws goes to its result
  }
}

}  // namespace trovix
