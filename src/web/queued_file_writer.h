// Writes the user's small files (remembered settings, search history) off the
// calling thread, so a window never waits on the disk: each write is handed
// over at once and done later by one writer thread, in the order given. A
// write to a file that is still waiting to be written replaces the waiting
// bytes (only the newest version matters). Every write goes through
// replace_file_atomically, so a file is always whole, old or new. No Qt here.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "web/stoppable_thread.h"

namespace trovix {

class QueuedFileWriter {
 public:
  // Called on the writer thread with the file and the reason (UTF-8) when a
  // write failed (the file keeps what it held); once per file until a write
  // to it succeeds again, so a read-only file does not report every key press.
  using FailureReport = std::function<void(const std::filesystem::path&, const std::string&)>;

  explicit QueuedFileWriter(FailureReport report = {});
  // Writes what is still waiting, then ends the thread: nothing handed over is lost.
  ~QueuedFileWriter();
  QueuedFileWriter(const QueuedFileWriter&) = delete;
  QueuedFileWriter& operator=(const QueuedFileWriter&) = delete;

  // Hands `bytes` over for `path` (its missing folders are created). Never waits on the disk.
  void write(std::filesystem::path path, std::string bytes);
  // Waits until every write handed over so far has been done.
  void flush();

 private:
  void run();

  FailureReport report_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<std::filesystem::path, std::string>> waiting_;  // in the order handed over
  std::vector<std::filesystem::path> failing_;  // reported, no success since
  bool writing_ = false;
  bool ending_ = false;
  // Started with the first write: an idle program holds no thread. Never
  // stopped: the writes it has are finished, never abandoned.
  StoppableThread thread_;
};

}  // namespace trovix
