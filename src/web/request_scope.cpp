/*
 * Keeps each thread's request scope in a thread-local value and the process time-out in an atomic.
 * A request's time-out comes from the call, else the thread's scope, else the process;
 * ScopedRequestScope swaps a scope in and restores the previous one.
 */
#include "web/request_scope.h"

#include <atomic>
#include <utility>

namespace trovix {

namespace {

thread_local RequestScope tls_scope;
std::atomic<int> process_timeout{0};

}  // namespace

void set_process_timeout_seconds(int seconds) { process_timeout.store(seconds); }

int process_timeout_seconds() {
  const int seconds = process_timeout.load();
  return seconds >= 1 ? seconds : kFallbackTimeoutSeconds;
}

int configured_process_timeout_seconds() {
  const int seconds = process_timeout.load();
  // An unset value gives 0 here, not the 30 s fallback.
  return seconds >= 1 ? seconds : 0;
}

int effective_timeout_seconds(int call_seconds) {
  if (call_seconds >= 1) return call_seconds;
  if (tls_scope.default_timeout_seconds >= 1) return tls_scope.default_timeout_seconds;
  return process_timeout_seconds();
}

const RequestScope& current_request_scope() { return tls_scope; }

// std::exchange installs the new scope and keeps the old one, so nested scopes unwind in reverse
// order.
ScopedRequestScope::ScopedRequestScope(RequestScope scope)
    : previous_(std::exchange(tls_scope, std::move(scope))) {}

ScopedRequestScope::~ScopedRequestScope() { tls_scope = std::move(previous_); }

}  // namespace trovix
