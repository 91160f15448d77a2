/*
 * Queues whole-file writes under one mutex and drains them on a thread, started by the first
 * write, that writes outside the lock. One condition variable wakes that thread on new work or on
 * ending, and wakes flush once nothing waits or is being written.
 */
#include "web/queued_file_writer.h"

#include <algorithm>

#include "web/file_replace.h"

namespace trovix {

QueuedFileWriter::QueuedFileWriter(FailureReport report) : report_(std::move(report)) {}

// run writes everything still in waiting_ before it honours ending_, so join returns only after
// every queued write is done.
QueuedFileWriter::~QueuedFileWriter() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void QueuedFileWriter::write(std::filesystem::path path, std::string bytes) {
  {
    std::lock_guard lock(mutex_);
    const auto same = std::find_if(waiting_.begin(), waiting_.end(),
                                   [&path](const auto& entry) { return entry.first == path; });
    if (same != waiting_.end())
      same->second = std::move(bytes);
    else
      waiting_.emplace_back(std::move(path), std::move(bytes));
    // Started under the lock, so simultaneous first writes start just one thread.
    if (!thread_.joinable())
      thread_ = StoppableThread([this](const StoppableThread::Context&) { run(); });
  }
  changed_.notify_all();
}

void QueuedFileWriter::flush() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return waiting_.empty() && !writing_; });
}

void QueuedFileWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return ending_ || !waiting_.empty(); });
    // Ending still writes what waits: the destructor is the clean close.
    if (waiting_.empty()) return;
    auto [path, bytes] = std::move(waiting_.front());
    waiting_.erase(waiting_.begin());
    // Keeps flush waiting while this entry, already out of waiting_, is on its way to disk.
    writing_ = true;
    lock.unlock();
    ReplaceOptions options;
    options.create_folder = true;
    const ReplaceResult result = replace_file_atomically(path, bytes, options);
    lock.lock();
    const auto failing = std::find(failing_.begin(), failing_.end(), path);
    if (result.ok() && failing != failing_.end()) failing_.erase(failing);
    if (!result.ok() && failing == failing_.end()) {
      failing_.push_back(path);
      if (report_) {
        // Unlocked so the report may itself call write.
        lock.unlock();
        report_(path, result.error);
        lock.lock();
      }
    }
    writing_ = false;
    changed_.notify_all();
  }
}

}  // namespace trovix
