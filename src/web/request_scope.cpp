#include "web/request_scope.h"

#include <utility>

namespace trovix {

namespace {

thread_local RequestScope tls_scope;

}  // namespace

const RequestScope& current_request_scope() { return tls_scope; }

ScopedRequestScope::ScopedRequestScope(RequestScope scope)
    : previous_(std::exchange(tls_scope, std::move(scope))) {}

ScopedRequestScope::~ScopedRequestScope() { tls_scope = std::move(previous_); }

}  // namespace trovix
