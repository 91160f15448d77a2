// An engine definition: a search site described as data in a TOML file, read
// by the loader (definitions/definition_loader.h) and made into a working
// engine by the runtime. A definition is data, never code: it names texts,
// patterns and addresses; it cannot start a program, read or write a file, or
// reach a host other than its site's and the hosts it lists.
//
// Every text here is UTF-8, byte for byte as the file writes it; the runtime
// converts what it compares with the pages (which the program holds in GBK).
// A loaded definition has passed every check of the loader: its patterns
// compile, its group names are column roles, its templates use only the
// variables their place allows, its addresses are http or https.
//
// The file, key by key (a `#` comment follows the key it explains; keys not
// listed here are refused; "required" keys must be there):
//
//   format = 1                      # the format version the file is written for (required)
//   name = "engine7"                # the engine's name: --engine NAME, the services
//                                   #   file's [sites] key (required; a-z, 0-9, '_' and '-')
//   caption = "种子引擎7"           # what the window and `trovix engines` show (required)
//   kind = "torrent"                # "torrent" or "cloud_disk" (required)
//   sites = ["http://a.example/", "http://b.example/"]  # default addresses, mirrors
//                                   #   in order (required, at least one, http or https)
//   charset = "detect"              # "detect" (the page's own declaration, as for
//                                   #   every engine) or a fixed name: "utf-8", "gbk", …
//   keyword = "utf8"                # how {keyword} is written: "utf8" or "gbk"
//                                   #   (percent-encoded, unreserved bytes kept),
//                                   #   "utf8_form" (percent-encoded, every byte
//                                   #   but letters and digits) or "raw" (as typed)
//   progress_label = "7号种子引"    # "<<<7号种子引正在加载3页内容" (default: the caption)
//   min_interval_ms = 500           # at least this long between two requests to the site
//   allowed_hosts = ["cdn.example"] # other hosts follow-up addresses may reach
//   id_width = 30                   # the width of the "ID" column (pixels)
//   magnet_between = ["href=\"magnet:", "\""]  # around the magnet link on a
//                                   #   detail page, for the magnet window
//
//   [search]                        # the first request (required)
//   method = "get"                  # "get" or "post"
//   path = "s?q={keyword}&page={page}"  # appended to the site address as
//                                   #   written (required); {keyword} {page} {offset}
//   body = "keyword={keyword}"      # POST: the form body; {keyword}
//   redirect = "follow"             # "follow", or "token": the answer's redirect is
//                                   #   not followed; its address is fetched as the first
//                                   #   page and {token} is read from it, between:
//   token_between = ["/search/", "/1"]
//
//   [first_page]                    # what the first page says about the search
//   nothing_found = "很抱歉，没有找到有关"   # the site has nothing for the keyword
//   count = '共找到(\d+)条结果'     # a pattern; group 1 is the hit count
//   time = '用时 ([\d.]+) 秒'        # a pattern; group 1 is the search time
//
//   [paging]
//   path = "s?q={keyword}&page={page}"  # pages 2, 3, … (default: [search] path);
//                                   #   {keyword} {page} {offset} {token}
//   rows_per_page = 20              # rows a full page lists (required)
//   until = "count"                 # "count" (pages the hit count covers), "short_page"
//                                   #   (fewer rows than a full page is the last),
//                                   #   "empty_page" (a page with no row ends the search)
//                                   #   or "marker" (see below)
//   next_marker = "下一页"           # until = "marker": pages go on while a page holds it,
//   last_marker = "没有更多了"        #   or end with the first page holding this one
//   page_limit = 10                 # never more pages than this (default 100)
//
//   [[rows]]                        # one or two row patterns (required); a hit's
//   pattern = '''<a href="(?<detail_page>.*?)">(?<title>.*?)</a>'''  # cells come from the
//                                   #   named groups of every pattern, paired by match
//                                   #   index: match j of each pattern is hit j. A group's
//                                   #   name is the role of the column it fills
//                                   #   (title, date, size, popularity, magnet_link,
//                                   #   detail_page, share_address)
//
//   [[columns]]                     # the columns after "ID", in order (required)
//   role = "title"                  # a column role; the group of that name fills it
//   header = "标题（右击下载）"      # the header text (required)
//   width = 400                     # pixels (required)
//   clean = [                       # clean-up steps on each cell, in order
//     { remove = "<b>" },
//     { replace = ["&nbsp;", " "] },
//     { between = ["<span>", "</span>"] },  # the text between two markers
//     { url_decode = "utf8" },      # or "gbk"
//     { html_decode = true },
//     { prefix_site = true },       # the site address in front
//   ]
//
//   [[follow_ups]]                  # per hit, in order: fetch a page for a cell
//   from = "detail_page"            # the cell whose value leads there (default detail_page)
//   fills = "share_address"         # the cell it writes (share_address or magnet_link)
//   address = "{value}"             # the page's address; {value} {site} {keyword}
//   method = "get"                  # "get" or "post"
//   read = "page"                   # "page": the text between the markers in the page;
//                                   #   "location": the address the page redirects to
//   between = ['href="', '" target="_blank">点击下载</a>']
//
//   [validity]                      # cloud disks: when a share is "无效"
//   gone_phrases = ["分享已取消"]   # a share page holding one of them is gone
//                                   #   (default: the program's own phrases)
//
// A template's variables are written in braces: {keyword}, {page} (1, 2, …),
// {offset} ((page - 1) × rows_per_page), {token}, {site}, {value}. Each
// template allows only those its place names above; any other is a problem.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/engine_row.h"
#include "web/web_request.h"

namespace trovix {

// The newest format version this program reads; a definition written for a
// newer one is refused, never guessed at.
inline constexpr int kDefinitionFormatVersion = 1;

// A template's variables, as written between braces.
inline constexpr std::string_view kKeywordVariable = "keyword";
inline constexpr std::string_view kPageVariable = "page";
inline constexpr std::string_view kOffsetVariable = "offset";
inline constexpr std::string_view kTokenVariable = "token";
inline constexpr std::string_view kSiteVariable = "site";
inline constexpr std::string_view kValueVariable = "value";

// How the keyword is written into {keyword}.
enum class KeywordEncoding {
  utf8,       // percent-encoded UTF-8, unreserved bytes kept (url_encode(k, true, true))
  gbk,        // percent-encoded GBK, unreserved bytes kept (url_encode(k, true, false))
  utf8_form,  // percent-encoded UTF-8, all but letters and digits (url_encode(k, false, true))
  raw,        // as typed (GBK); the request routine makes the address safe to send
};

// What the first request does with a redirect.
enum class RedirectUse {
  follow,  // followed, as every request does
  token,   // not followed: the address it names is fetched as the first page and
           // the text between `token_between` in that address is {token}
};

// When the page loop stops (besides page_limit and Pause).
enum class PagingEnd {
  count,       // after the pages the first page's hit count covers (a short last page counts)
  short_page,  // after a page with fewer rows than rows_per_page
  empty_page,  // after a page with no row
  marker,      // after a page without next_marker, or with last_marker
};

// One clean-up step on a cell.
enum class CleanupKind {
  replace,      // every `first` becomes `second`
  remove,       // every `first` is removed
  between,      // the cell becomes the text between `first` and `second` (empty when missing)
  url_decode,   // percent-decoded; `from_utf8` says whether the bytes are UTF-8 or GBK
  html_decode,  // HTML character references decoded
  prefix_site,  // the answering site's address put in front
};

struct CleanupStep {
  CleanupKind kind = CleanupKind::remove;
  std::string first{};    // replace: what; remove: what; between: the left marker
  std::string second{};   // replace: by what; between: the right marker
  bool from_utf8 = true;  // url_decode: the decoded bytes are UTF-8 (else GBK)
  int line = 0;           // where the step is written
};

// A column after "ID": the role it holds, its header and width, and the
// clean-up steps its cells go through. The named group of the row patterns
// whose name is the role's (column_role_name) fills it; a column of
// share_state is filled by the validity check, and one whose role is filled
// by a follow-up by that follow-up.
struct ColumnDefinition {
  ColumnRole role = ColumnRole::title;
  std::string header{};  // UTF-8, the header text
  int width = 0;         // pixels
  std::vector<CleanupStep> clean{};
  int line = 0;  // where its [[columns]] table starts
};

// A row pattern (PCRE2, compiled by the loader as the program's matcher
// compiles its patterns). Its named groups are role names.
struct RowPattern {
  std::string pattern{};             // as written: literal strings keep it byte for byte
  std::vector<ColumnRole> groups{};  // the roles its named groups fill, in group order
  int line = 0;                      // where the pattern is written
  // The number of each named group (RegexMatcher::submatch_text's group
  // index), entry by entry with `groups`.
  std::vector<int> group_numbers{};
};

// A request made for each hit after its page was read: it turns the cell of
// role `from` into the cell of role `fills` (a detail page to a share address
// or a magnet link; a redirect page to a share address). Follow-ups run in
// order, so one may read what an earlier one filled.
struct FollowUp {
  ColumnRole from = ColumnRole::detail_page;
  ColumnRole fills = ColumnRole::share_address;
  std::string address = "{value}";  // template: {value} (the `from` cell), {site}, {keyword}
  Method method = Method::get;      // get or post
  bool read_location = false;       // true: the redirect's address, not followed; false: page text
  std::string left{};               // read_location false: the value lies between these
  std::string right{};
  int line = 0;  // where its [[follow_ups]] table starts
};

struct EngineDefinition {
  int format = kDefinitionFormatVersion;  // the format version the file is written for
  std::string name{};                     // --engine NAME and the services file's [sites] key
  std::string caption{};                  // UTF-8, what the window and the listings show
  EngineKind kind = EngineKind::torrent;
  std::vector<std::string> sites{};  // default addresses, mirrors in order; never empty
  std::string charset{};  // empty: detected from the page, as for every engine; else its name
  KeywordEncoding keyword = KeywordEncoding::utf8;
  std::string progress_label{};              // UTF-8; the caption when the file gives none
  int min_interval_ms = 0;                   // between two requests to the site; 0: no wait
  std::vector<std::string> allowed_hosts{};  // hosts besides the site's that follow-ups may reach
  int id_width = 30;                         // the "ID" column's width, pixels
  std::string magnet_left_marker{};  // around the magnet link on a detail page (may be empty)
  std::string magnet_right_marker{};

  // The first request.
  Method method = Method::get;  // get or post
  std::string search_path{};    // template appended to the site: {keyword} {page} {offset}
  std::string search_body{};    // POST form body template: {keyword}; empty for GET
  RedirectUse redirect = RedirectUse::follow;
  std::string token_left{};  // redirect == token: {token} lies between these in the address
  std::string token_right{};

  // What the first page says (each optional; empty when the file gives none).
  std::string nothing_found{};  // a phrase: the site has nothing for the keyword
  std::string count_pattern{};  // a pattern; group 1 is the hit count
  std::string time_pattern{};   // a pattern; group 1 is the search time

  // Paging.
  std::string page_path{};  // template for pages 2, 3, …: {keyword} {page} {offset} {token};
                            // the loader copies search_path here when the file gives none
  int rows_per_page = 0;    // rows a full page lists; above 0
  PagingEnd paging_end = PagingEnd::count;
  std::string next_marker{};  // paging_end == marker: pages go on while a page holds it
  std::string last_marker{};  // paging_end == marker: a page holding it is the last
  int page_limit = 100;       // never more pages than this; above 0

  std::vector<RowPattern> rows{};           // one or two, paired by match index
  std::vector<ColumnDefinition> columns{};  // after "ID", in order; at most kMaxEngineColumns - 1
  std::vector<FollowUp> follow_ups{};       // in order, per hit
  std::vector<std::string> gone_phrases{};  // empty: the program's own share-gone phrases

  // Where the definition came from: its file as named to the loader, and the
  // line of every key, by its dotted path ("name", "search.path",
  // "first_page.count", "rows[1].pattern", "columns[0].clean[2]").
  std::string file{};
  std::map<std::string, int, std::less<>> lines{};

  // The line `key` is written on; 0 when the file does not write it.
  int line_of(std::string_view key) const {
    const auto found = lines.find(key);
    return found == lines.end() ? 0 : found->second;
  }
  // "FILE:LINE: " for `key` (the file alone with its line unknown), to put
  // before a message about that value.
  std::string place_of(std::string_view key) const {
    const int line = line_of(key);
    return line > 0 ? file + ":" + std::to_string(line) + ": " : file + ": ";
  }
  // The definition's column of `role`, nullptr when it lists none.
  const ColumnDefinition* column_of(ColumnRole role) const {
    for (const ColumnDefinition& column : columns)
      if (column.role == role) return &column;
    return nullptr;
  }
};

// A problem the loader found: where, and what, UTF-8. Printed as
// "FILE:LINE: message" (line 0: "FILE: message").
struct DefinitionProblem {
  std::string file{};
  int line = 0;
  std::string message{};

  std::string text() const {
    return line > 0 ? file + ":" + std::to_string(line) + ": " + message : file + ": " + message;
  }
};

// The name a role has in a definition ("title", "magnet_link", …): the
// column's `role` and the row patterns' group names.
constexpr std::string_view column_role_name(ColumnRole role) {
  switch (role) {
    case ColumnRole::row_number:
      return "row_number";
    case ColumnRole::title:
      return "title";
    case ColumnRole::date:
      return "date";
    case ColumnRole::size:
      return "size";
    case ColumnRole::popularity:
      return "popularity";
    case ColumnRole::magnet_link:
      return "magnet_link";
    case ColumnRole::detail_page:
      return "detail_page";
    case ColumnRole::share_address:
      return "share_address";
    case ColumnRole::share_state:
      return "share_state";
    case ColumnRole::sources:
      return "sources";
  }
  return {};
}

// The role named `name`, none when no role has that name.
constexpr std::optional<ColumnRole> column_role_named(std::string_view name) {
  for (const ColumnRole role :
       {ColumnRole::row_number, ColumnRole::title, ColumnRole::date, ColumnRole::size,
        ColumnRole::popularity, ColumnRole::magnet_link, ColumnRole::detail_page,
        ColumnRole::share_address, ColumnRole::share_state, ColumnRole::sources})
    if (column_role_name(role) == name) return role;
  return std::nullopt;
}

}  // namespace trovix
