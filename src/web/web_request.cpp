// The exchange on libcurl: one HTTP/1.1 exchange per call. Nothing a caller
// can see survives from one call to the next (no cookie store, no session).
//
// The status text of an exchange that brought no answer is its failure's
// numbered text (status_text_of is the one place that makes them):
//   700  no_client: curl_global_init failed, or an https URL while libcurl has no TLS
//   701  bad_url: the URL cannot be parsed (curl_url), its scheme is not
//        http/https or it has no host
//   702  session_refused: curl_easy_init failed, or the proxy or CA file is refused
//   703  address_refused: the parsed URL (host and port) is refused by the handle
//   704  method_refused: the method, the body or the answer's readers are refused
//   705  timeouts_refused
//   707  credentials_refused: server or proxy credentials (one text for both)
//   709  redirects_refused
//   710  bad_header: the header block is refused, or one of its lines is not
//        "name: value"
//   711  could_not_connect: resolving, connecting, TLS, the proxy or sending
//        failed; cancelled before the answer's headers came
//   712  the connection stood but no complete answer arrived: no_answer (an
//        empty reply, one that is not HTTP), timed_out (a silent phase, or
//        the exchange's deadline of kDeadlineTimeouts time-outs), too_slow,
//        too_large (the header block) or too_many_redirects
//   713  cancelled once the answer's headers were in
// Once the final answer's headers are in, its own status line is the text,
// even when the body then fails (cut_off, timed_out, too_slow, too_large over
// the body cap): the bytes so far are still returned. The deadline is no
// different: a body still coming when it passes ends as timed_out with its
// status and the bytes that came, like a body that fell silent.
// libcurl's cookie engine is never switched on, so 708 cannot happen here.
#include "web/web_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

#include "web/codec.h"
#include "web/http_headers.h"
#include "web/regex_matcher.h"
#include "web/request_scope.h"
#include "web/text_ops.h"
#include "web/transfer_watch.h"
#include "web/web_request_wire.h"

namespace trovix {

namespace {

// A page is HTML; nothing a search reads comes near this. A hostile or broken
// server cannot make a call hold more than this much memory for the body: the
// first 32 MiB are kept and reading stops there, as if the read had failed part
// way (too_large), so the later steps still run with the bytes kept.
constexpr std::size_t kBodyCap = 32u * 1024 * 1024;
// The raw header block of one response is kept up to this size.
constexpr std::size_t kHeaderCap = 1024 * 1024;
// Redirect loops end after this many hops (too_many_redirects).
constexpr long kMaxRedirects = 20;

const std::string& numbered_text(int number) {
  static const std::vector<std::pair<int, std::string>> texts = {
      {700, gbk("700 当前系统不支持WinHttp服务!")},
      {701, gbk("701 解析URL地址失败!")},
      {702, gbk("702 创建WinHttp会话失败!")},
      {703, gbk("703 创建WinHttp连接失败!")},
      {704, gbk("704 创建WinHttp请求失败!")},
      {705, gbk("705 设置超时时间失败!")},
      {707, gbk("707 设置代理凭证失败!")},
      {709, gbk("709 重定向设置失败!")},
      {710, gbk("710 设置协议头失败!")},
      {711, gbk("711 发送请求失败!")},
      {712, gbk("712 服务器未响应!")},
      {713, gbk("713 读取数据失败!")},
  };
  for (const auto& [known, text] : texts) {
    if (known == number) return text;
  }
  return texts.front().second;
}

// The status text every caller and the observer see. `answer_in`: the final
// answer's headers were in, and `answer_status` is its status line from the
// tenth byte on; it stands whatever became of the body, unless the exchange
// was cancelled.
std::string status_text_of(RequestFailure failure, bool answer_in, std::string answer_status) {
  if (answer_in && failure != RequestFailure::cancelled) return answer_status;
  switch (failure) {
    case RequestFailure::none:
      return answer_status;
    case RequestFailure::no_client:
      return numbered_text(700);
    case RequestFailure::bad_url:
      return numbered_text(701);
    case RequestFailure::session_refused:
      return numbered_text(702);
    case RequestFailure::address_refused:
      return numbered_text(703);
    case RequestFailure::method_refused:
      return numbered_text(704);
    case RequestFailure::timeouts_refused:
      return numbered_text(705);
    case RequestFailure::credentials_refused:
      return numbered_text(707);
    case RequestFailure::redirects_refused:
      return numbered_text(709);
    case RequestFailure::bad_header:
      return numbered_text(710);
    case RequestFailure::could_not_connect:
      return numbered_text(711);
    case RequestFailure::cancelled:
      return numbered_text(answer_in ? 713 : 711);
    case RequestFailure::no_answer:
    case RequestFailure::too_many_redirects:
    case RequestFailure::timed_out:
    case RequestFailure::too_slow:
    case RequestFailure::too_large:
    case RequestFailure::cut_off:
      break;
  }
  return numbered_text(712);
}

bool global_init_ok() {
  static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ok;
}

bool curl_has_tls() {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  return info != nullptr && (info->features & CURL_VERSION_SSL) != 0;
}

std::mutex& ca_mutex() {
  static std::mutex mutex;
  return mutex;
}
std::string& ca_file_setting() {
  static std::string path;
  return path;
}

std::string current_ca_file() {
  std::lock_guard lock(ca_mutex());
  return ca_file_setting();
}

// One multi handle per thread drives the transfers of that thread. It lets a
// stop request wake a blocked call at once (curl_multi_wakeup) and keeps the
// parsed CA store and the thread's idle connections between calls (see the
// reuse rule in set_method_and_body); all of it goes when the thread ends.
struct ThreadMulti {
  CURLM* handle = nullptr;
  ThreadMulti() : handle(curl_multi_init()) {}
  ~ThreadMulti() {
    if (handle != nullptr) curl_multi_cleanup(handle);
  }
  ThreadMulti(const ThreadMulti&) = delete;
  ThreadMulti& operator=(const ThreadMulti&) = delete;
};

CURLM* thread_multi() {
  thread_local ThreadMulti multi;
  return multi.handle;
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

// What one transfer collected.
struct Exchange {
  CURL* easy = nullptr;
  std::string header_block;  // the block of the response last started
  bool block_complete = false;
  bool at_block_start = true;
  std::string body;
  bool header_overflow = false;
};

int status_code_of(std::string_view block) {
  // "HTTP/1.1 200 ..." -> 200; 0 when the line does not look like that.
  const std::size_t space = block.find(' ');
  if (space == std::string_view::npos || space + 4 > block.size()) return 0;
  int code = 0;
  for (std::size_t i = space + 1; i < space + 4; ++i) {
    const char c = block[i];
    if (c < '0' || c > '9') return 0;
    code = code * 10 + (c - '0');
  }
  return code;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  const std::size_t length = size * count;
  std::string_view line(data, length);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);

  if (exchange->at_block_start) {
    // curl reports every response it sees (proxy CONNECT, 1xx, each redirect
    // hop) and, after the body, any trailers; only the block of the response
    // last started is kept.
    if (line.substr(0, 5) != "HTTP/") return length;
    exchange->header_block.clear();
    exchange->body.clear();
    exchange->block_complete = false;
    exchange->at_block_start = false;
  }
  if (exchange->header_block.size() + line.size() + 2 > kHeaderCap) {
    exchange->header_overflow = true;
    return 0;
  }
  exchange->header_block += strip_line_breaks(line);
  exchange->header_block += "\r\n";
  if (line.empty()) {
    exchange->block_complete = true;
    exchange->at_block_start = true;
  }
  return length;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  const std::size_t length = size * count;
  if (exchange->body.empty()) {
    // One allocation for the announced size instead of growing piece by piece.
    curl_off_t announced = -1;
    if (curl_easy_getinfo(exchange->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) ==
            CURLE_OK &&
        announced > 0) {
      exchange->body.reserve(std::min(static_cast<std::size_t>(announced), kBodyCap));
    }
  }
  const std::size_t room = kBodyCap - exchange->body.size();
  if (length > room) {
    exchange->body.append(data, room);
    return 0;  // ends the transfer with CURLE_WRITE_ERROR
  }
  exchange->body.append(data, length);
  return length;
}

// ---------------------------------------------------------------------------
// Setting the handle up, one step of the request at a time. Each step gives
// the failure its refusal stands for, RequestFailure::none when libcurl took
// everything.

// Session: no system proxy; a given proxy is an HTTP proxy ("host:port") used
// for every address: an empty exception list makes libcurl ignore NO_PROXY
// and no_proxy from the environment. TLS: the system's CAs and the process's
// extra CA file.
RequestFailure set_session(CURL* easy, std::string_view proxy) {
  const std::string proxy_text = proxy.empty() || proxy.find("://") != std::string_view::npos
                                     ? std::string(proxy)
                                     : "http://" + std::string(proxy);
  if (curl_easy_setopt(easy, CURLOPT_PROXY, proxy_text.c_str()) != CURLE_OK ||
      curl_easy_setopt(easy, CURLOPT_NOPROXY, "") != CURLE_OK ||
      curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) != CURLE_OK ||
      curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)) !=
          CURLE_OK ||
      curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") != CURLE_OK ||
      curl_easy_setopt(easy, CURLOPT_HEADEROPT, static_cast<long>(CURLHEADER_SEPARATE)) !=
          CURLE_OK) {
    return RequestFailure::session_refused;
  }
  if (const std::string ca_file = current_ca_file(); !ca_file.empty()) {
    // The extra CA file replaces libcurl's bundle file for this handle; the
    // system's CA directory (libcurl's CA path, /etc/ssl/certs on Debian)
    // stays in use, so both are trusted. Verification is never switched off.
    if (curl_easy_setopt(easy, CURLOPT_CAINFO, ca_file.c_str()) != CURLE_OK) {
      return RequestFailure::session_refused;
    }
  }
  return RequestFailure::none;
}

RequestFailure set_address(CURL* easy, const RequestTarget& target) {
  if (curl_easy_setopt(easy, CURLOPT_URL, target.url.c_str()) != CURLE_OK ||
      curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L) != CURLE_OK) {
    return RequestFailure::address_refused;
  }
  return RequestFailure::none;
}

// The verb, and the body, which is sent whatever the method. libcurl reads
// `body` during the transfer, so it must outlive it.
RequestFailure set_method_and_body(CURL* easy, Method method, const std::string& body) {
  CURLcode set = CURLE_OK;
  switch (method) {
    case Method::post:
      set = curl_easy_setopt(easy, CURLOPT_POST, 1L);
      break;
    case Method::head:
      set = curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
      break;
    case Method::put:
      set = curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT");
      break;
    case Method::get:
      set = body.empty() ? curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L)
                         : curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "GET");
      break;
  }
  const bool has_body = !body.empty() || method == Method::post || method == Method::put;
  if (set == CURLE_OK && has_body) {
    set = curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    if (set == CURLE_OK) set = curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
  }
  // A bodiless GET or HEAD may go over an idle connection an earlier call of
  // this thread left open to the same server, proxy and TLS settings: the
  // request and its answer are the same, and if the server has dropped the
  // connection meanwhile, libcurl asks again on a new one, which is harmless
  // for these methods. A request with a body always opens its own connection
  // and closes it, so a body can never be sent twice.
  const long own_connection = has_body ? 1L : 0L;
  if (set == CURLE_OK) set = curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, own_connection);
  if (set == CURLE_OK) set = curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, own_connection);
  return set == CURLE_OK ? RequestFailure::none : RequestFailure::method_refused;
}

// Each phase is bounded, not the whole call: connecting (resolve, TCP, TLS,
// proxy) within the timeout, then no more than the timeout without a byte,
// and once the answer has begun no whole timeout below the minimum rate
// (the transfer watch). A page that keeps coming therefore still arrives
// whole, and a server that drips bytes holds the call about one timeout.
RequestFailure set_timeouts(CURL* easy, long timeout) {
  if (curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, timeout) != CURLE_OK ||
      curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L) != CURLE_OK ||
      curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, timeout) != CURLE_OK) {
    return RequestFailure::timeouts_refused;
  }
  return RequestFailure::none;
}

// Basic credentials for the server and for the proxy, each only when both
// its name and its password are given.
RequestFailure set_credentials(CURL* easy, const RequestOptions& options) {
  const std::string user(options.user_name);
  const std::string pass(options.password);
  const std::string proxy_user(options.proxy_user_name);
  const std::string proxy_pass(options.proxy_password);
  if (!user.empty() && !pass.empty()) {
    if (curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC)) != CURLE_OK ||
        curl_easy_setopt(easy, CURLOPT_USERNAME, user.c_str()) != CURLE_OK ||
        curl_easy_setopt(easy, CURLOPT_PASSWORD, pass.c_str()) != CURLE_OK) {
      return RequestFailure::credentials_refused;
    }
  }
  if (!proxy_user.empty() && !proxy_pass.empty()) {
    if (curl_easy_setopt(easy, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC)) != CURLE_OK ||
        curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, proxy_user.c_str()) != CURLE_OK ||
        curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, proxy_pass.c_str()) != CURLE_OK) {
      return RequestFailure::credentials_refused;
    }
  }
  return RequestFailure::none;
}

RequestFailure set_redirects(CURL* easy, bool follow) {
  if (curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L) != CURLE_OK ||
      curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects) != CURLE_OK ||
      curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") != CURLE_OK) {
    return RequestFailure::redirects_refused;
  }
  return RequestFailure::none;
}

// The caller's header lines, the defaults and the cookies. libcurl reads
// `list` during the transfer, so it must outlive it.
RequestFailure set_headers(CURL* easy, const RequestOptions& options, HeaderList& list) {
  const std::string block =
      build_request_headers(sanitise_extra_headers(options.extra_headers),
                            strip_line_breaks(options.cookies ? *options.cookies : ""));
  const std::optional<std::vector<std::string>> lines = header_lines(block);
  if (!lines) return RequestFailure::bad_header;
  for (const std::string& line : *lines) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (grown == nullptr) return RequestFailure::bad_header;
    list.release();
    list.reset(grown);
  }
  if (curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list.get()) != CURLE_OK) {
    return RequestFailure::bad_header;
  }
  return RequestFailure::none;
}

RequestFailure set_readers(CURL* easy, Exchange& exchange) {
  exchange.easy = easy;
  if (curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header) != CURLE_OK ||
      curl_easy_setopt(easy, CURLOPT_HEADERDATA, &exchange) != CURLE_OK ||
      curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body) != CURLE_OK ||
      curl_easy_setopt(easy, CURLOPT_WRITEDATA, &exchange) != CURLE_OK) {
    return RequestFailure::method_refused;
  }
  return RequestFailure::none;
}

// ---------------------------------------------------------------------------
// The transfer.

// Wakes the thread's transfer loop when the search that owns it is superseded.
struct CancelWaker {
  std::atomic<bool>* cancelled;
  CURLM* multi;
  void operator()() const noexcept {
    cancelled->store(true);
    curl_multi_wakeup(multi);
  }
};

struct Outcome {
  CURLcode code = CURLE_OK;
  bool cancelled = false;
  bool too_slow = false;  // the time-out was the minimum-rate rule's (else idle or the deadline)
};

// What the transfer watch (web/transfer_watch.h) is told of an exchange: the
// connection stands once libcurl is about to send, the answer has begun with
// its first header line, and every byte sent or received counts as moving.
TransferWatch::Progress progress_of(CURL* easy, const Exchange& exchange) {
  curl_off_t connected = 0, down = 0, up = 0;
  long header_bytes = 0;
  curl_easy_getinfo(easy, CURLINFO_PRETRANSFER_TIME_T, &connected);
  curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &down);
  curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &up);
  curl_easy_getinfo(easy, CURLINFO_HEADER_SIZE, &header_bytes);
  return {.connected = connected > 0,
          .answering = !exchange.header_block.empty(),
          .moved = static_cast<std::int64_t>(down + up + header_bytes)};
}

Outcome run_transfer(CURLM* multi, CURL* easy, const Exchange& exchange, long timeout_seconds) {
  // libcurl's own low-speed check averages over the whole transfer, uploads
  // included, so a server that takes a POST body and then says nothing would
  // be given several time-outs; the watch judges each time-out on its own,
  // and ends the whole exchange, redirects included, at its deadline.
  const auto window = std::chrono::seconds(timeout_seconds);
  TransferWatch watch{window, TransferWatch::Clock::now() + window * kDeadlineTimeouts};
  Outcome outcome;
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
    outcome.code = CURLE_FAILED_INIT;
    return outcome;
  }
  std::atomic<bool> cancelled{false};
  {
    std::stop_callback waker(current_request_scope().cancel, CancelWaker{&cancelled, multi});
    int running = 1;
    bool done = false;
    while (!done) {
      if (cancelled.load()) {
        outcome.cancelled = true;
        break;
      }
      if (curl_multi_perform(multi, &running) != CURLM_OK) {
        outcome.code = CURLE_FAILED_INIT;
        break;
      }
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
          outcome.code = message->data.result;
          done = true;
        }
      }
      if (done) break;
      if (running == 0) {
        outcome.code = CURLE_FAILED_INIT;  // finished without a report: should not happen
        break;
      }
      const TransferWatch::Verdict verdict =
          watch.judge(TransferWatch::Clock::now(), progress_of(easy, exchange));
      if (verdict != TransferWatch::Verdict::going) {
        outcome.code = CURLE_OPERATION_TIMEDOUT;
        outcome.too_slow = verdict == TransferWatch::Verdict::too_slow;
        break;
      }
      curl_multi_poll(multi, nullptr, 0, 200, nullptr);
    }
  }
  curl_multi_remove_handle(multi, easy);
  return outcome;
}

// ---------------------------------------------------------------------------
// Reading the answer.

// What ended a transfer; `answer_in`: the final answer's headers were in.
RequestFailure failure_of(const Outcome& outcome, bool answer_in) {
  if (outcome.cancelled) return RequestFailure::cancelled;
  switch (outcome.code) {
    case CURLE_OK:
      return RequestFailure::none;
    case CURLE_OPERATION_TIMEDOUT:
      return outcome.too_slow ? RequestFailure::too_slow : RequestFailure::timed_out;
    case CURLE_WRITE_ERROR:  // a reader refused more: the header block or body cap
      return RequestFailure::too_large;
    case CURLE_TOO_MANY_REDIRECTS:
      return RequestFailure::too_many_redirects;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_UNSUPPORTED_PROTOCOL:  // an HTTP/0.9 reply (no status line)
      return answer_in ? RequestFailure::cut_off : RequestFailure::no_answer;
    default:
      return answer_in ? RequestFailure::cut_off : RequestFailure::could_not_connect;
  }
}

Response unanswered(RequestFailure failure, bool answer_in = false) {
  Response response;
  response.failure = failure;
  response.status_text = status_text_of(failure, answer_in, {});
  return response;
}

Response read_answer(Exchange& exchange, const Outcome& outcome, const RequestOptions& options) {
  // The final answer's headers are in when its block is complete and it is
  // neither an interim 1xx nor a redirect that curl was about to follow.
  const int code = status_code_of(exchange.header_block);
  const bool redirect_in_flight =
      options.follow_redirects && code >= 300 && code < 400 && outcome.code != CURLE_OK;
  const bool answer_in =
      exchange.block_complete && code >= 200 && !redirect_in_flight && !exchange.header_overflow;
  const RequestFailure failure = failure_of(outcome, answer_in);
  // An answer whose status line this reader does not take apart ("HTTP/1.1
  // 200" with two blanks) is still read when libcurl finished it.
  const bool read =
      failure == RequestFailure::none || (answer_in && failure != RequestFailure::cancelled);
  if (!read) return unanswered(failure, answer_in);

  Response response;
  response.failure = failure;
  long libcurl_code = 0;
  curl_easy_getinfo(exchange.easy, CURLINFO_RESPONSE_CODE, &libcurl_code);
  response.status = answer_in ? code : static_cast<int>(libcurl_code);
  std::string set_cookies = options.returned_cookies ? *options.returned_cookies : std::string();
  ScannedHeaders scanned = scan_response_headers(header_block_to_gbk(exchange.header_block),
                                                 set_cookies, response.location);
  response.headers = std::move(scanned.normalised);
  response.status_text = status_text_of(failure, answer_in, std::move(scanned.status_text));
  // The merge also takes the spaces out of the answer's items; without
  // cookies of the caller's they are returned as they came.
  response.cookies = options.cookies ? *options.cookies : std::string();
  std::string merged_items = set_cookies;
  merge_cookies(response.cookies, merged_items);
  response.returned_cookies = options.cookies ? std::move(merged_items) : std::move(set_cookies);
  response.body = body_text(exchange.body);
  response.bytes = std::move(exchange.body);
  return response;
}

// The whole exchange; fetch adds the thread's observer around it.
Response perform_exchange(std::string_view url, const RequestOptions& options) {
  if (!global_init_ok()) return unanswered(RequestFailure::no_client);
  const std::optional<RequestTarget> target = split_request_url(url);
  if (!target) return unanswered(RequestFailure::bad_url);
  if (target->https && !curl_has_tls()) return unanswered(RequestFailure::no_client);

  std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
  CURLM* multi = thread_multi();
  if (!handle || multi == nullptr) return unanswered(RequestFailure::session_refused);
  CURL* easy = handle.get();

  // libcurl reads these during the transfer.
  const std::string body(options.body);
  HeaderList headers;
  Exchange exchange;

  const long timeout = effective_timeout_seconds(options.timeout_seconds);
  RequestFailure failure = set_session(easy, options.proxy);
  if (failure == RequestFailure::none) failure = set_address(easy, *target);
  if (failure == RequestFailure::none) failure = set_method_and_body(easy, options.method, body);
  if (failure == RequestFailure::none) failure = set_timeouts(easy, timeout);
  if (failure == RequestFailure::none) failure = set_credentials(easy, options);
  if (failure == RequestFailure::none) failure = set_redirects(easy, options.follow_redirects);
  if (failure == RequestFailure::none) failure = set_headers(easy, options, headers);
  if (failure == RequestFailure::none) failure = set_readers(easy, exchange);
  if (failure != RequestFailure::none) return unanswered(failure);

  if (current_request_scope().cancel.stop_requested()) {
    return unanswered(RequestFailure::cancelled);
  }
  const Outcome outcome = run_transfer(multi, easy, exchange, timeout);
  return read_answer(exchange, outcome, options);
}

const char* method_name(Method method) {
  switch (method) {
    case Method::post:
      return "POST";
    case Method::head:
      return "HEAD";
    case Method::put:
      return "PUT";
    case Method::get:
      break;
  }
  return "GET";
}

}  // namespace

void set_web_ca_file(std::string path) {
  std::lock_guard lock(ca_mutex());
  ca_file_setting() = std::move(path);
}

std::string web_ca_file() { return current_ca_file(); }

Response fetch(std::string_view url, const RequestOptions& options) {
  const std::shared_ptr<const RequestObserver> observer = current_request_scope().observer;
  if (!observer || !*observer) return perform_exchange(url, options);
  const auto started = std::chrono::steady_clock::now();
  Response response = perform_exchange(url, options);
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  (*observer)(RequestRecord{method_name(options.method), url, response.status_text, elapsed});
  return response;
}

std::string web_request(std::string_view url, const RequestOptions& options) {
  Response response = fetch(url, options);
  if (options.status_text != nullptr) *options.status_text = std::move(response.status_text);
  // Nothing else is written when no answer was read.
  if (response.status == 0) return {};
  if (options.returned_headers != nullptr) *options.returned_headers = std::move(response.headers);
  if (options.location != nullptr && response.location) {
    *options.location = std::move(*response.location);
  }
  if (options.cookies != nullptr) *options.cookies = std::move(response.cookies);
  if (options.returned_cookies != nullptr) {
    *options.returned_cookies = std::move(response.returned_cookies);
  }
  if (options.response_bytes != nullptr) *options.response_bytes = std::move(response.bytes);
  return std::move(response.body);
}

std::string WebRequest(std::string_view url, int method, std::string_view post_data,
                       std::string* cookies, std::string* returned_cookies,
                       std::string_view extra_headers, std::string* returned_headers,
                       bool no_redirect, std::string_view user_name, std::string_view password,
                       std::string_view proxy, std::string_view proxy_user_name,
                       std::string_view proxy_password, int timeout_seconds, std::string* location,
                       std::string* status_text, std::string* response_bytes) {
  // The described form: 1 POST, 2 HEAD, 3 PUT, anything else GET.
  const Method verb = method == 1   ? Method::post
                      : method == 2 ? Method::head
                      : method == 3 ? Method::put
                                    : Method::get;
  return web_request(url, {.method = verb,
                           .body = post_data,
                           .cookies = cookies,
                           .returned_cookies = returned_cookies,
                           .extra_headers = extra_headers,
                           .returned_headers = returned_headers,
                           .follow_redirects = !no_redirect,
                           .user_name = user_name,
                           .password = password,
                           .proxy = proxy,
                           .proxy_user_name = proxy_user_name,
                           .proxy_password = proxy_password,
                           .timeout_seconds = timeout_seconds,
                           .location = location,
                           .status_text = status_text,
                           .response_bytes = response_bytes});
}

std::string body_text(std::string_view body) {
  std::string text = bytes_to_text(body);
  const std::string head = text_left(text, 1024);
  // The pattern needs "charset=" (any case); most pages without it are spared
  // building a matcher.
  if (find_text(head, "charset=", 1, true) == -1) return text;
  RegexMatcher matcher;
  matcher.match(kCharsetPattern, head);
  const std::string charset = matcher.submatch_text(1, 1);
  if (charset.empty() || charset == "gbk" || charset == "gb2312") return text;
  // An unknown charset name leaves the text as it is.
  if (std::optional<std::string> converted = charset_to_gbk(body, charset)) {
    return bytes_to_text(*converted);
  }
  return text;
}

}  // namespace trovix
