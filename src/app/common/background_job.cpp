#include "app/common/background_job.h"

namespace trovix {

// One start() of a job. `thread` is stopped by stop(), restart or
// destruction; `delivered` is set on the owner's thread when the final result
// arrived.
struct BackgroundJob::Context::Run {
  StoppableThread::Context thread;
  bool delivered = false;  // owner's thread only
};

namespace {

// Queues `step` on the owner's thread. The check there runs where stop() is
// called too, so a step is either delivered before a stop or never.
template <class Step>
void hand_off(QObject* owner, const StoppableThread::Context& thread, Step step) {
  thread.deliver([&] {
    QMetaObject::invokeMethod(
        owner,
        [thread, step = std::move(step)]() mutable {
          if (!thread.stop_requested()) step();
        },
        Qt::QueuedConnection);
  });
}

}  // namespace

void BackgroundJob::Context::post(std::function<void()> step) const {
  hand_off(owner_, thread_, std::move(step));
}

BackgroundJob::~BackgroundJob() {
  stop();
  threads_.clear();  // each joined
}

void BackgroundJob::stop() {
  if (current_) current_->thread.stop();
  current_.reset();
}

bool BackgroundJob::running() const { return current_ && !current_->delivered; }

void BackgroundJob::start_run(RunBody body) {
  stop();
  join_finished(threads_);
  auto run = std::make_shared<Context::Run>();
  StoppableThread thread([owner = owner_, run,
                          body = std::move(body)](const StoppableThread::Context& thread) mutable {
    std::function<void()> deliver = body(Context(owner, run, thread));
    hand_off(owner, thread, [run, deliver = std::move(deliver)]() mutable {
      run->delivered = true;
      deliver();
    });
  });
  run->thread = thread.context();
  current_ = std::move(run);
  threads_.push_back(std::move(thread));
}

}  // namespace trovix
