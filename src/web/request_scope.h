// What every request made on a thread follows: the cancel token that abandons
// it, the time-out a call that names none uses, and an observer told of every
// finished exchange (the command line's --verbose). One value, installed on a
// thread by one scope. A search's worker thread installs it (see
// StoppableThread); a thread that makes requests on behalf of another captures
// that thread's scope and installs it, so its requests are abandoned and
// configured exactly as the other thread's would be.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <string_view>

namespace trovix {

// One finished exchange, as the observer sees it (texts GBK).
struct RequestRecord {
  std::string_view method;  // "GET", "POST", "HEAD" or "PUT"
  std::string_view url;     // as the caller gave it
  std::string_view status;  // "200 OK", or one of the numbered failure texts 700 to 713
  std::chrono::milliseconds elapsed{0};
};

using RequestObserver = std::function<void(const RequestRecord&)>;

struct RequestScope {
  // Once stopped, the thread's pending request is abandoned at once and every
  // later one fails without being sent (a superseded search, the program
  // shutting down; Pause does not use it).
  std::stop_token cancel{};
  // Used by calls whose timeout_seconds is below 1; below 1 here too: the
  // process's time-out (set_process_timeout_seconds).
  int default_timeout_seconds = 0;
  // Called on the requesting thread after every exchange; may be empty.
  std::shared_ptr<const RequestObserver> observer{};
};

// The process's time-out: what every request follows when neither its call
// nor its thread's scope names one (the update check, the counter, the magnet
// fetch and any later caller need nothing of their own). Set once the
// services are loaded (apply_network_settings); below 1: 30 s.
inline constexpr int kFallbackTimeoutSeconds = 30;
void set_process_timeout_seconds(int seconds);
int process_timeout_seconds();
// The time-out the services file named, or 0 when it named none (callers with
// a shorter default of their own keep it then).
int configured_process_timeout_seconds();

// The time-out of a request made now on this thread: `call_seconds` when it
// is 1 or more, else the thread scope's, else the process's.
int effective_timeout_seconds(int call_seconds);

// The scope of the calling thread (no cancel, defaults, until one is installed).
const RequestScope& current_request_scope();

// Installs `scope` on the calling thread for its lifetime and puts the
// previous one back at its end. Scopes nest; to change one field, copy
// current_request_scope() and change that field.
class ScopedRequestScope {
 public:
  explicit ScopedRequestScope(RequestScope scope);
  ~ScopedRequestScope();
  ScopedRequestScope(const ScopedRequestScope&) = delete;
  ScopedRequestScope& operator=(const ScopedRequestScope&) = delete;

 private:
  RequestScope previous_;
};

}  // namespace trovix
