/*
 * Runs a search engine that is described entirely by data: address and body templates, regex row
 * patterns, clean-up steps, follow-up requests and share checks. `Prepared` converts the
 * definition's texts to GBK once for each search. `read_hits` then turns each page into per-role
 * values using thread-local matchers. Hits that need more requests are completed on the fetch pool
 * through `SiteGate`, which refuses hosts the definition does not list and spaces out requests to
 * the site. `run_defined_engine` opens the site and reads the count and time from the first page.
 * It fetches the later pages either ahead or one at a time, adds rows in page order, and stops by
 * the definition's paging rule. Other entry points read a first exchange, judge a first page or
 * list a saved page without making requests.
 */
#include "definitions/defined_engine.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <future>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

#include "search/engine_common.h"
#include "search/engine_sites.h"
#include "search/search_context.h"
#include "search/share_check.h"
#include "sites/site_failover.h"
#include "web/codec.h"
#include "web/fetch_pool.h"
#include "web/regex_matcher.h"
#include "web/request_scope.h"
#include "web/text_ops.h"
#include "web/web_request.h"

namespace trovix {

namespace {

// Arrays indexed by `slot()` have one entry for each `ColumnRole` value from 0 up to `sources`, so
// any role stored here must have a value no greater than `sources`.
constexpr std::size_t kRoles = static_cast<std::size_t>(ColumnRole::sources) + 1;
// One hit's values by role: what the row patterns' groups, the clean-up and
// the follow-ups made of it.
using HitValues = std::array<std::string, kRoles>;

std::size_t slot(ColumnRole role) { return static_cast<std::size_t>(role); }

// ---- the definition's texts in GBK, made once per search ----------------------

struct PreparedStep {
  // Mirrors a `CleanupStep` with its texts converted to GBK, so replace, remove and between
  // operate on the same encoding as the page text.
  CleanupKind kind = CleanupKind::remove;
  std::string first;
  std::string second;
  bool from_utf8 = true;
};

struct PreparedFollowUp {
  // Points into the definition's `follow_ups`. Because `Prepared` also holds the definition by
  // reference, the definition must outlive it.
  const FollowUp* follow_up = nullptr;
  std::string address;  // template
  std::string left;
  std::string right;
};

struct Prepared {
  explicit Prepared(const EngineDefinition& definition) : d(definition) {
    for (const RowPattern& row : d.rows) patterns.push_back(gbk(row.pattern));
    nothing_found = gbk(d.nothing_found);
    count_pattern = gbk(d.count_pattern);
    time_pattern = gbk(d.time_pattern);
    next_marker = gbk(d.next_marker);
    last_marker = gbk(d.last_marker);
    search_path = gbk(d.search_path);
    search_body = gbk(d.search_body);
    // With no separate page path, pages 2 and later use the search path template.
    page_path = gbk(d.page_path.empty() ? d.search_path : d.page_path);
    token_left = gbk(d.token_left);
    token_right = gbk(d.token_right);
    for (const ColumnDefinition& column : d.columns) {
      std::vector<PreparedStep> steps;
      for (const CleanupStep& step : column.clean)
        steps.push_back({step.kind, gbk(step.first), gbk(step.second), step.from_utf8});
      // When two columns share a role, the later column's steps replace the earlier ones.
      clean[slot(column.role)] = std::move(steps);
      has_column[slot(column.role)] = true;
    }
    for (const FollowUp& follow_up : d.follow_ups)
      follow_ups.push_back(
          {&follow_up, gbk(follow_up.address), gbk(follow_up.left), gbk(follow_up.right)});
    for (const std::string& phrase : d.gone_phrases) gone_phrases.push_back(gbk(phrase));
  }

  const EngineDefinition& d;
  std::vector<std::string> patterns;
  std::string nothing_found, count_pattern, time_pattern, next_marker, last_marker;
  std::string search_path, search_body, page_path, token_left, token_right;
  std::array<std::vector<PreparedStep>, kRoles> clean{};
  std::array<bool, kRoles> has_column{};
  std::vector<PreparedFollowUp> follow_ups;
  std::vector<std::string> gone_phrases;  // empty: the program's own
};

// ---- templates, keywords, hosts -----------------------------------------------

struct TemplateValues {
  std::string keyword{};
  std::string page{};
  std::string offset{};
  std::string token{};
  std::string site{};
  std::string value{};
};

// Fills the variables of a (GBK) template. The loader lets through only the
// variables each template's place allows, so an unknown one stays as written.
std::string expand(std::string_view text, const TemplateValues& values) {
  std::string out;
  out.reserve(text.size() + values.keyword.size() + values.value.size() + values.site.size());
  std::size_t at = 0;
  while (at < text.size()) {
    // An unmatched '{' ends the scan, and the remaining text is copied as it stands by the final
    // append.
    const std::size_t open = text.find('{', at);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find('}', open + 1);
    if (close == std::string_view::npos) break;
    const std::string_view name = text.substr(open + 1, close - open - 1);
    const std::string* value = name == kKeywordVariable  ? &values.keyword
                               : name == kPageVariable   ? &values.page
                               : name == kOffsetVariable ? &values.offset
                               : name == kTokenVariable  ? &values.token
                               : name == kSiteVariable   ? &values.site
                               : name == kValueVariable  ? &values.value
                                                         : nullptr;
    out.append(text.substr(at, open - at));
    if (value != nullptr) {
      out += *value;
      at = close + 1;
    } else {
      // For an unknown name only the '{' is copied, and the scan resumes after it. With keyword
      // "abc", "q={kw}&x={zz}" becomes "q=abc&x={zz}", and "{{kw}" still expands its inner
      // variable.
      out += '{';
      at = open + 1;
    }
  }
  out.append(text.substr(std::min(at, text.size())));
  return out;
}

std::string encoded_keyword(const EngineDefinition& d, const std::string& keyword) {
  switch (d.keyword) {
    case KeywordEncoding::utf8:
      return url_encode(keyword, true, true);
    case KeywordEncoding::gbk:
      return url_encode(keyword, true, false);
    case KeywordEncoding::utf8_form:
      return url_encode(keyword, false, true);
    case KeywordEncoding::raw:
      // The keyword goes in exactly as given. The return after the switch covers an enum value
      // outside the listed cases.
      return keyword;
  }
  return keyword;
}

// Lower-cases ASCII letters only and ignores the locale, so GBK bytes pass through unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The host of an http or https address, in lower case without its port;
// empty for anything else (another scheme, no host).
std::string host_of(std::string_view address) {
  std::string scheme;
  const std::size_t colon = address.find("://");
  if (colon == std::string_view::npos) return {};
  for (const char c : address.substr(0, colon)) scheme.push_back(lower(c));
  if (scheme != "http" && scheme != "https") return {};
  std::string_view rest = address.substr(colon + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  // A backslash, a blank or a control byte in the host part is read one way
  // here and maybe another by the request routine: such an address is none.
  for (const char c : rest)
    if (c == '\\' || static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return {};
  if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos)
    rest.remove_prefix(at + 1);
  // A bracketed IPv6 host keeps its brackets and loses only the port, so "[::1]:80" gives "[::1]".
  if (!rest.empty() && rest.front() == '[') {
    const std::size_t end = rest.find(']');
    rest = rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1);
  } else {
    rest = rest.substr(0, rest.find(':'));
  }
  std::string host;
  for (const char c : rest) host.push_back(lower(c));
  return host;
}

// An address a page gave, made absolute against the site it came from.
std::string absolute_address(std::string_view address, std::string_view site) {
  // An address that is empty or already has a scheme is returned unchanged.
  if (address.find("://") != std::string_view::npos || address.empty()) return std::string(address);
  const std::size_t scheme_end = site.find("://");
  if (scheme_end == std::string_view::npos) return std::string(address);
  const std::size_t path_at = site.find('/', scheme_end + 3);
  const std::string_view origin = site.substr(0, path_at);
  if (address.starts_with("//"))
    return std::string(site.substr(0, scheme_end + 1)) + std::string(address);
  if (address.front() == '/') return std::string(origin) + std::string(address);
  return std::string(site) + (site.ends_with('/') ? "" : "/") + std::string(address);
}

}  // namespace

// Accepts only http or https addresses whose host is the site's host or one of the listed hosts.
// Ports are ignored and names are compared without regard to case.
bool host_allowed(const EngineDefinition& d, std::string_view site, std::string_view address) {
  const std::string host = host_of(address);
  if (host.empty()) return false;
  if (host == host_of(site)) return true;
  return std::any_of(d.allowed_hosts.begin(), d.allowed_hosts.end(), [&host](const std::string& h) {
    std::string allowed;
    for (const char c : h) allowed.push_back(lower(c));
    return allowed == host;
  });
}

namespace {

std::string refused_line(std::string_view address) {
  static const std::string head = gbk("<<<定义文件没有列出这个主机，已拒绝访问：");
  return head + std::string(address) + "\r\n";
}

// The site's own requests keep the definition's minimum interval between
// them, whichever fetching thread makes them; requests to other hosts (share
// hosts) do not wait. A wait ends at once when the search is abandoned.
class SiteGate {
 public:
  SiteGate(const EngineDefinition& d, std::string site)
      : d_(d),
        site_(std::move(site)),
        site_host_(host_of(site_)),
        interval_(d.min_interval_ms),
        next_(std::chrono::steady_clock::now() + interval_) {}

  bool allowed(std::string_view address) const { return host_allowed(d_, site_, address); }

  void wait_turn(std::string_view address) {
    // With no interval, or for another host, the request neither locks nor waits.
    if (interval_.count() <= 0 || host_of(address) != site_host_) return;
    std::unique_lock lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    // Each caller reserves its turn under the lock and pushes `next_` forward. With 500 ms and
    // `next_` already past, three simultaneous callers at time t get t, t+500 and t+1000.
    const auto turn = std::max(now, next_);
    next_ = turn + interval_;
    const std::stop_token cancel = current_request_scope().cancel;
    // The predicate is never true, so only the reserved time or a stop request ends the wait. The
    // lock is released while waiting, so other threads can reserve their turns.
    wake_.wait_until(lock, cancel, turn, [] { return false; });
  }

  const std::string& site() const { return site_; }

 private:
  const EngineDefinition& d_;
  const std::string site_;
  const std::string site_host_;
  const std::chrono::milliseconds interval_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::chrono::steady_clock::time_point next_;
};

// ---- reading pages ---------------------------------------------------------------

std::string page_text_of(const EngineDefinition& d, const Response& response) {
  // Without a declared charset, the response's own body text is used. Otherwise the raw bytes are
  // converted through `defined_page_text`.
  if (d.charset.empty()) return response.body;
  return defined_page_text(d, response.bytes);
}

void apply_clean(const std::vector<PreparedStep>& steps, std::string& cell, std::string_view site) {
  // Steps run in definition order, so a between step placed after a replace sees the replaced
  // text.
  for (const PreparedStep& step : steps) {
    switch (step.kind) {
      case CleanupKind::replace:
        cell = replace_many(cell, -1, 1, true, step.first, step.second);
        break;
      case CleanupKind::remove:
        cell = replace_many(cell, -1, 1, true, step.first, "");
        break;
      case CleanupKind::between:
        cell = text_between(cell, step.first, step.second);
        break;
      case CleanupKind::url_decode:
        cell = url_decode(cell, step.from_utf8);
        break;
      case CleanupKind::html_decode:
        cell = decode_html_references(cell);
        break;
      case CleanupKind::prefix_site:
        // The site is prepended as given, with no '/' added between it and the cell.
        cell = std::string(site) + cell;
        break;
    }
  }
}

struct PageHits {
  std::string refused;  // the page's address, when it lies off the site
  std::vector<HitValues> hits{};
  bool stopped_at_limit = false;
  bool has_next_marker = false;
  bool has_last_marker = false;
};

PageHits read_hits(const Prepared& p, std::string_view page, std::string_view site) {
  PageHits out;
  // Each fetching thread keeps its matchers, whose compiled patterns then
  // serve every page the thread reads (a matcher compiles a pattern once).
  thread_local std::array<RegexMatcher, 2> matchers;
  // At most two row patterns are read, one for each matcher.
  const std::size_t patterns = std::min<std::size_t>(p.patterns.size(), matchers.size());
  for (std::size_t i = 0; i < patterns; ++i) {
    matchers[i].match(p.patterns[i], page);
    out.stopped_at_limit = out.stopped_at_limit || matchers[i].stopped_at_limit();
  }
  // The first pattern's match count decides the number of hits, capped at `rows_per_page`. With 20
  // rows per page and 35 matches, 20 hits are made. The other pattern's j-th match is paired with
  // the first pattern's j-th match.
  const int hits = patterns == 0 ? 0 : std::min(matchers[0].match_count(), p.d.rows_per_page);
  for (int j = 1; j <= hits; ++j) {
    HitValues values;
    std::array<bool, kRoles> from_groups{};
    for (std::size_t i = 0; i < patterns; ++i) {
      const RowPattern& row = p.d.rows[i];
      for (std::size_t g = 0; g < row.groups.size() && g < row.group_numbers.size(); ++g) {
        // When two groups name the same role, the later one's text wins.
        values[slot(row.groups[g])] = matchers[i].submatch_text(j, row.group_numbers[g]);
        from_groups[slot(row.groups[g])] = true;
      }
    }
    for (std::size_t role = 0; role < kRoles; ++role)
      if (from_groups[role]) apply_clean(p.clean[role], values[role], site);
    out.hits.push_back(std::move(values));
  }
  // The matchers keep their patterns, not the page.
  for (std::size_t i = 0; i < patterns; ++i) matchers[i].match(p.patterns[i], {});
  if (!p.next_marker.empty()) out.has_next_marker = find_text(page, p.next_marker) != -1;
  if (!p.last_marker.empty()) out.has_last_marker = find_text(page, p.last_marker) != -1;
  return out;
}

std::vector<std::string> cells_of(const EngineDefinition& d, const HitValues& values,
                                  std::optional<ShareState> state) {
  // Cells follow the order of the definition's columns. The share-state column is empty when no
  // state was checked.
  std::vector<std::string> cells;
  cells.reserve(d.columns.size());
  for (const ColumnDefinition& column : d.columns) {
    if (column.role == ColumnRole::share_state)
      cells.push_back(state ? share_state_text(*state) : std::string());
    else
      cells.push_back(values[slot(column.role)]);
  }
  return cells;
}

// The first page's count and time, from the definition's patterns (group 1).
std::string first_group(const std::string& pattern, std::string_view page) {
  // An empty pattern gives an empty string, which callers treat as "no count" or "no time".
  if (pattern.empty()) return {};
  thread_local RegexMatcher matcher;
  matcher.match(pattern, page, false, true, false);
  std::string group = matcher.submatch_text(1, 1);
  // As in `read_hits`, matching an empty text afterwards keeps the page out of the thread-local
  // matcher.
  matcher.match(pattern, {}, false, true, false);
  return group;
}

// ---- one hit's follow-ups and share ------------------------------------------------

struct CompletedHit {
  std::vector<std::string> cells;
  std::vector<std::string> notes;  // log lines (GBK)
};

CompletedHit complete_hit(const Prepared& p, SiteGate& gate, HitValues values,
                          const std::string& keyword) {
  CompletedHit done;
  // Follow-ups run in definition order, so a later follow-up may read a value an earlier one
  // filled.
  for (const PreparedFollowUp& step : p.follow_ups) {
    const FollowUp& f = *step.follow_up;
    std::string& filled = values[slot(f.fills)];
    // The target is cleared first, so a missing source or a refused host leaves that cell empty
    // rather than holding a stale group value.
    filled.clear();
    const std::string from = decode_html_references(values[slot(f.from)]);
    if (from.empty()) continue;
    const std::string address = absolute_address(
        expand(step.address, {.keyword = keyword, .site = gate.site(), .value = from}),
        gate.site());
    if (!gate.allowed(address)) {
      done.notes.push_back(refused_line(address));
      continue;
    }
    gate.wait_turn(address);
    const Response response =
        fetch(address, {.method = f.method, .follow_redirects = !f.read_location});
    // A location follow-up reads the redirect address without following it and gives an empty
    // value when there is none. Otherwise the text between the markers is cut from the fetched
    // page.
    filled = f.read_location ? response.location.value_or(std::string())
                             : text_between(page_text_of(p.d, response), step.left, step.right);
    apply_clean(p.clean[slot(f.fills)], filled, gate.site());
  }
  std::optional<ShareState> state;
  if (p.has_column[slot(ColumnRole::share_state)]) {
    // As for every cloud-disk engine: the address as the row shows it.
    const std::string address = decode_html_references(values[slot(ColumnRole::share_address)]);
    // A share with no address is marked invalid without any request being made.
    if (address.empty()) {
      state = ShareState::invalid;
    } else if (!gate.allowed(address)) {
      done.notes.push_back(refused_line(address));
      state = ShareState::invalid;
    } else {
      gate.wait_turn(address);
      // Share requests to the site's host also wait their turn at the gate.
      state = p.gone_phrases.empty() ? check_share(address) : check_share(address, p.gone_phrases);
    }
  }
  done.cells = cells_of(p.d, values, state);
  return done;
}

bool needs_requests(const Prepared& p) {
  // When this is false, rows are built directly on the loop thread and the pool is not used.
  return !p.follow_ups.empty() || p.has_column[slot(ColumnRole::share_state)];
}

// ---- log lines -----------------------------------------------------------------

std::string start_line(const EngineDefinition& d, const std::string& count_text, int pages,
                       const std::string& time_text) {
  std::string line = gbk("<<<" + d.caption + "已启动,正在加载~\r\n");
  // Without a count, only the "started" line is logged.
  if (count_text.empty()) return line;
  line +=
      gbk("<<<本次共检索到：") + count_text + gbk("条结果，约") + number_to_text(pages) + gbk("页");
  if (!time_text.empty()) line += gbk("！用时") + time_text + gbk("秒");
  return line + "\r\n";
}

std::string limit_line(int page, int rows) {
  return gbk("<<<第") + number_to_text(page) + gbk("页的内容超出了匹配的限度，只列出了此前找到的") +
         number_to_text(rows) + gbk("条\r\n");
}

}  // namespace

// ---- the engine ----------------------------------------------------------------------

DefinedEngine::DefinedEngine(EngineDefinition definition)
    : definition_(std::move(definition)),
      magnet_left_gbk_(gbk(definition_.magnet_left_marker)),
      magnet_right_gbk_(gbk(definition_.magnet_right_marker)) {
  const EngineDefinition& d = definition_;
  row_.caption = d.caption;
  row_.kind = d.kind;
  // Column 0 is always the row number. The definition's columns shift right by one, and any that
  // do not fit in `row_.columns` are dropped.
  row_.columns[0] = {"ID", d.id_width, ColumnRole::row_number};
  for (std::size_t i = 0; i < d.columns.size() && i + 1 < row_.columns.size(); ++i)
    row_.columns[i + 1] = {d.columns[i].header, d.columns[i].width, d.columns[i].role};
  // Rows that link detail pages holding a magnet link get the torrent menu
  // ("打开种子" cuts the link out with the definition's markers).
  const bool magnet_window = d.column_of(ColumnRole::detail_page) != nullptr &&
                             !magnet_left_gbk_.empty() && !magnet_right_gbk_.empty();
  row_.menu = magnet_window ? EngineMenu::torrent : EngineMenu::normal;
  row_.rows_per_page = d.rows_per_page;
  row_.progress_label = d.progress_label.empty() ? std::string_view(d.caption) : d.progress_label;
  row_.services_key = d.name;
  if (!d.sites.empty()) {
    row_.default_site = d.sites.front();
    // The first site is the default, and the rest become mirrors.
    row_.default_mirrors = std::span<const std::string>(d.sites).subspan(1);
  }
  row_.entry = run_defined_engine;
  row_.first_request = defined_first_exchange;
  row_.first_page_check = defined_first_page_known;
  // `row_` refers to this object's own members (the GBK markers, the definition and its sites), so
  // those references hold only while this object stays where it was built. `make_defined_engine`
  // puts it on the heap.
  row_.magnet_left_marker = magnet_left_gbk_;
  row_.magnet_right_marker = magnet_right_gbk_;
  row_.definition = &definition_;
}

std::unique_ptr<DefinedEngine> make_defined_engine(EngineDefinition definition) {
  return std::make_unique<DefinedEngine>(std::move(definition));
}

std::string defined_page_text(const EngineDefinition& d, std::string_view bytes) {
  if (d.charset.empty()) return body_text(bytes);
  std::string name;
  for (const char c : d.charset) name.push_back(lower(c));
  // GBK and its aliases, matched without regard to case, are used as they are. Any other declared
  // charset is converted to GBK, and the raw bytes are used if that conversion fails.
  if (name == "gbk" || name == "gb2312" || name == "cp936") return bytes_to_text(bytes);
  if (std::optional<std::string> converted = charset_to_gbk(bytes, d.charset))
    return bytes_to_text(*converted);
  return bytes_to_text(bytes);
}

DefinedPage read_defined_page(const EngineDefinition& definition, std::string_view page,
                              std::string_view site) {
  // A fresh `Prepared` is built for each call. No share state is checked here, and no follow-ups
  // are fetched.
  const Prepared prepared(definition);
  PageHits hits = read_hits(prepared, page, site);
  DefinedPage out;
  for (const HitValues& values : hits.hits)
    out.rows.push_back(cells_of(definition, values, std::nullopt));
  out.stopped_at_limit = hits.stopped_at_limit;
  out.has_next_marker = hits.has_next_marker;
  out.has_last_marker = hits.has_last_marker;
  return out;
}

SavedPageRows rows_of_saved_page(const EngineDefinition& definition, std::string_view bytes,
                                 std::string_view site, std::string_view keyword) {
  const Prepared p(definition);
  const std::string page = defined_page_text(definition, bytes);
  const std::string gbk_site = gbk(site);
  // The keyword is converted to GBK before it is encoded, the same as for a live search.
  const std::string encoded = encoded_keyword(definition, gbk(keyword));
  const PageHits hits = read_hits(p, page, gbk_site);
  SavedPageRows out;
  for (HitValues values : hits.hits) {
    // What each follow-up would fetch, in its place.
    for (const PreparedFollowUp& step : p.follow_ups) {
      // In place of each follow-up's result, the cell gets the absolute address the follow-up
      // would fetch, or stays empty when its source value is empty.
      const std::string from = decode_html_references(values[slot(step.follow_up->from)]);
      values[slot(step.follow_up->fills)] =
          from.empty()
              ? std::string()
              : absolute_address(
                    expand(step.address, {.keyword = encoded, .site = gbk_site, .value = from}),
                    gbk_site);
    }
    const std::vector<std::string> cells = cells_of(definition, values, std::nullopt);
    std::vector<std::string> shown;
    for (std::size_t j = 0; j < cells.size(); ++j) {
      const bool page_text = holds_page_text(definition.columns[j].role);
      // Columns that hold page text are HTML-decoded. Every cell is converted to UTF-8 for
      // display.
      shown.push_back(gbk_to_utf8(page_text ? decode_html_references(cells[j]) : cells[j]));
    }
    out.rows.push_back(std::move(shown));
  }
  out.stopped_at_limit = hits.stopped_at_limit;
  out.count_text = gbk_to_utf8(first_group(p.count_pattern, page));
  out.nothing_found = !p.nothing_found.empty() && find_text(page, p.nothing_found) != -1;
  return out;
}

FirstExchange defined_first_exchange(const EngineRow& engine, const std::string& site,
                                     const std::string& keyword, int timeout_seconds) {
  const EngineDefinition& d = *engine.definition;
  const Prepared p(d);
  // The first exchange is always page 1 at offset 0.
  const TemplateValues values{.keyword = encoded_keyword(d, keyword), .page = "1", .offset = "0"};
  const std::string url = site + expand(p.search_path, values);
  const std::string body = expand(p.search_body, values);
  FirstExchange exchange;
  exchange.address = url;
  // The host is checked before any request is made. A refused address comes back with the refusal
  // line as its status and no page.
  if (!host_allowed(d, site, url)) {
    exchange.status = refused_line(url);
    return exchange;
  }
  if (d.redirect == RedirectUse::follow) {
    const Response response =
        fetch(url, {.method = d.method, .body = body, .timeout_seconds = timeout_seconds});
    exchange.page = page_text_of(d, response);
    exchange.status = response.status_text;
    exchange.answered = response.answered();
    return exchange;
  }
  // The search answers with a redirect whose address names the search: the
  // page it leads to is the first page, and the address holds the token.
  const Response form = fetch(url, {.method = d.method,
                                    .body = body,
                                    .follow_redirects = false,
                                    .timeout_seconds = timeout_seconds});
  // The `Location` value is made absolute against the site. When there is none, the address
  // becomes empty and the exchange ends below with the form's status.
  exchange.redirect = absolute_address(form.location.value_or(std::string()), site);
  exchange.address = exchange.redirect;
  // The page the redirect leads to is fetched only if the form was answered and the redirect stays
  // on an allowed host.
  if (!form.answered() || exchange.redirect.empty() || !host_allowed(d, site, exchange.redirect)) {
    exchange.status = form.status_text;
    exchange.answered = form.answered();
    return exchange;
  }
  const Response page = fetch(exchange.redirect, {.timeout_seconds = timeout_seconds});
  exchange.page = page_text_of(d, page);
  exchange.status = page.status_text;
  exchange.answered = page.answered();
  return exchange;
}

bool defined_first_page_known(const EngineRow& engine, const FirstExchange& exchange) {
  const EngineDefinition& d = *engine.definition;
  // The page counts as known if it shows the nothing-found phrase. Otherwise, when a count pattern
  // exists, the page is known only if that pattern yields a group; the row patterns are then not
  // consulted.
  if (!d.nothing_found.empty() && find_text(exchange.page, gbk(d.nothing_found)) != -1) return true;
  if (!d.count_pattern.empty()) return !first_group(gbk(d.count_pattern), exchange.page).empty();
  if (d.rows.empty()) return false;
  RegexMatcher hits;
  // Without a count pattern, one match of the first row pattern is enough.
  hits.match(gbk(d.rows.front().pattern), exchange.page, false, true, false);
  return hits.match_count() > 0;
}

SearchOutcome run_defined_engine(SearchContext& context) {
  static const std::string nothing_line = gbk("<<<好像什么都没有找到，换一个搜索引擎试试吧~\r\n");
  static const std::string lost_line = gbk("<<<软件和服务器失联啦，请更换搜索引擎！\r\n");
  static const std::string top_line = gbk("<<<已达到搜索上限，请更换搜索关键词！\r\n");

  const EngineDefinition& d = *context.engine.definition;
  const Prepared p(d);
  insert_engine_columns(context.results, context.engine);
  RowWriter rows(context.results, context.engine);
  const OpenedSite opened = open_engine_site(context);
  if (!opened.first.answered) return ended(SearchEnding::site_lost, lost_line);
  SiteGate gate(d, opened.site);
  const std::string& first_page = opened.first.page;

  // The nothing-found phrase is checked before the count, so a page carrying that phrase ends the
  // search even if it would also match the count pattern.
  if (!p.nothing_found.empty() && find_text(first_page, p.nothing_found) != -1)
    return ended(SearchEnding::nothing_found, nothing_line);
  const std::string count_text = first_group(p.count_pattern, first_page);
  // A count pattern that finds nothing on the first page is treated as a lost site, not as an
  // empty result.
  if (!p.count_pattern.empty() && count_text.empty())
    return ended(SearchEnding::site_lost, lost_line);
  const bool by_count = d.paging_end == PagingEnd::count;
  const int page_count = by_count ? page_count_of(count_text, d.rows_per_page) : d.page_limit;
  // With a page limit of 5 and a count that gives 7 pages, the search stops at page 5, and the
  // `top_line` ending below applies.
  const int last = std::min(page_count, d.page_limit);
  // The page estimate in the log always comes from the count, whichever paging rule the definition
  // uses.
  context.append_log(start_line(d, count_text, page_count_of(count_text, d.rows_per_page),
                                remove_spaces(first_group(p.time_pattern, first_page))));

  // The token is the part of the first redirect address between the token markers, and it is taken
  // only in token mode.
  const std::string token = d.redirect == RedirectUse::token
                                ? text_between(opened.first.redirect, p.token_left, p.token_right)
                                : std::string();
  // After a form that redirects, result pages are plain pages; otherwise
  // every page is asked for as the first one was.
  const Method page_method = d.redirect == RedirectUse::token ? Method::get : d.method;

  FetchPool pool(parallel_requests(context));
  // Paged by count, the pages to come are known and are fetched ahead of the
  // loop; otherwise each page decides whether there is a next one.
  PagesAhead<PageHits> pages(
      pool, by_count ? pool.size() : 1, last, [&](int number) -> std::function<PageHits()> {
        if (number == 1)
          return [&p, &opened] { return read_hits(p, opened.first.page, opened.site); };
        // The keyword box is read again for every page, when the page is queued.
        const std::string keyword = encoded_keyword(d, context.keyword());
        TemplateValues values{.keyword = keyword,
                              .page = number_to_text(number),
                              .offset = number_to_text((number - 1) * d.rows_per_page),
                              .token = token};
        const std::string address = opened.site + expand(p.page_path, values);
        std::string body = page_method == Method::post ? expand(p.search_body, values) : "";
        return [&p, &gate, address, body = std::move(body), page_method]() -> PageHits {
          // A refused page gives no hits, and the loop logs its address. The paging rule then sees
          // 0 hits found.
          if (!gate.allowed(address)) return {.refused = address};
          gate.wait_turn(address);
          const Response response = fetch(address, {.method = page_method, .body = body});
          return read_hits(p, page_text_of(p.d, response), gate.site());
        };
      });

  int loaded = 0;
  for (int page = 1; page <= last; ++page) {
    // A stop is checked before each page, and the search ends as paused with the number of pages
    // loaded so far.
    if (context.stop_requested()) return ended(SearchEnding::paused, pages_loaded_line(loaded));
    PageHits hits = pages.take(page);
    context.append_log(page_progress_line(context.engine, page));
    if (!hits.refused.empty()) context.append_log(refused_line(hits.refused));
    if (hits.stopped_at_limit)
      context.append_log(limit_line(page, static_cast<int>(hits.hits.size())));
    const int found = static_cast<int>(hits.hits.size());
    if (needs_requests(p)) {
      // Each hit's follow-ups run on the fetching threads; the rows are added
      // in page order once their cells are known.
      const std::string keyword = encoded_keyword(d, context.keyword());
      std::vector<std::future<CompletedHit>> completed;
      for (HitValues& values : hits.hits)
        completed.push_back(pool.submit([&p, &gate, keyword, values = std::move(values)] {
          return complete_hit(p, gate, values, keyword);
        }));
      // Futures are waited on in submission order. Rows therefore keep the page's order even when
      // hits finish out of order, and each hit's notes are logged just before its row.
      for (std::future<CompletedHit>& hit : completed) {
        const CompletedHit done = hit.get();
        for (const std::string& note : done.notes) context.append_log(note);
        rows.add_row(done.cells);
      }
    } else {
      for (const HitValues& values : hits.hits) rows.add_row(cells_of(d, values, std::nullopt));
    }
    loaded = page;
    const bool more = [&] {
      switch (d.paging_end) {
        case PagingEnd::count:
          return true;
        case PagingEnd::short_page:
          // A full page suggests there may be more: with 20 rows per page, 20 hits continue the
          // search and 13 end it.
          return found >= d.rows_per_page;
        case PagingEnd::empty_page:
          return found > 0;
        case PagingEnd::marker:
          // The search stops when the last-page marker appears, or when a next-page marker is
          // configured but missing.
          return !hits.has_last_marker && (p.next_marker.empty() || hits.has_next_marker);
      }
      return false;
    }();
    if (!more) return listed(opened.first, all_pages_loaded_line(loaded));
  }
  // The page limit cut a search short that had more pages to give.
  if (by_count && page_count > last && loaded == last) return listed(opened.first, top_line);
  return listed(opened.first, all_pages_loaded_line(loaded));
}

}  // namespace trovix
