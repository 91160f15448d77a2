/*
 * Turns a definition file's TOML text into an EngineDefinition plus a list of problems, each with
 * its file and line. load_definition_file checks the path and reads at most the size limit.
 * load_definition_text then refuses text that is not UTF-8 or not TOML, runs a Reader over the
 * parsed root, and sorts the problems by line. Reader writes straight into loaded.definition one
 * section at a time, and the order matters: later sections test values that earlier ones set
 * (method before body, redirect before paging.path, kind before validity), and check_roles runs
 * last. A problem never stops the reading, so one pass reports every problem the file has.
 */
#include "definitions/definition_loader.h"

#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <set>
#include <system_error>

#include "definitions/definition_text.h"
#include "web/codec.h"
#include "web/text_ops.h"

namespace trovix {

namespace {

// Largest file accepted. load_definition_file reads one byte more than this, so a longer file can
// be told apart from one of exactly this size.
constexpr std::size_t kMaxDefinitionBytes = 4 * 1024 * 1024;
// Ranges that number() enforces: rows_per_page, page_limit, min_interval_ms, column and ID widths,
// and the name length checked in read_top.
constexpr int kMaxRowsPerPage = 1000;
constexpr int kMaxPageLimit = 10000;
constexpr int kMaxIntervalMs = 60'000;
constexpr int kMaxColumnWidth = 4000;
constexpr std::size_t kMaxNameLength = 40;

using Keys = std::initializer_list<std::string_view>;

// Adds no escaping, so a quote inside `text` shows up unchanged in the message.
std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The separator goes in only once text is non-empty, so {"a", "b"} with ", " gives "a, b" and a
// leading empty word gets no separator.
std::string joined(const std::vector<std::string_view>& words, std::string_view separator) {
  std::string text;
  for (const std::string_view word : words) {
    if (!text.empty()) text += separator;
    text += word;
  }
  return text;
}

// One file's reading: the values it takes into the definition and the
// problems it finds, each at its line.
class Reader {
 public:
  // def_ is a reference to loaded.definition, so everything read lands in `loaded`, which must
  // outlive the Reader. text_ is the raw file text, kept only to locate pattern openings in
  // pattern().
  Reader(std::string_view text, LoadedDefinition& loaded)
      : text_(text), loaded_(loaded), def_(loaded.definition) {}

  void read(const toml::table& root);

 private:
  // Problems and lines.
  void problem(int line, std::string message) {
    // Lines below 1 are raised to 1, so a node with no source position still points at the file's
    // first line.
    loaded_.problems.push_back({def_.file, std::max(line, 1), std::move(message)});
  }
  static int line_of(const toml::node& node) { return static_cast<int>(node.source().begin.line); }
  static int line_of(const toml::key& key) { return static_cast<int>(key.source().begin.line); }
  // "search" and "path" give "search.path". An empty table path gives the bare key, which is how
  // top-level keys are recorded.
  static std::string path_of(std::string_view table, std::string_view key) {
    return table.empty() ? std::string(key) : std::string(table) + "." + std::string(key);
  }

  // Every key of `table` must be one of `known`.
  void only_keys(const toml::table& table, std::string_view path, Keys known) {
    // Each unknown key is reported at its own line and is otherwise ignored; reading goes on with
    // the known keys.
    for (const auto& [key, node] : table) {
      (void)node;
      if (std::find(known.begin(), known.end(), key.str()) == known.end())
        problem(line_of(key), "unknown key " + in_quotes(path_of(path, key.str())));
    }
  }

  // The node under `key`, its line recorded under its path; null when the key
  // is not there (a problem when it is `required`).
  const toml::node* find(const toml::table& table, std::string_view path, std::string_view key,
                         bool required) {
    // When a key is absent, a required one is reported at the line of the table that should hold
    // it.
    const auto found = table.find(key);
    if (found == table.end()) {
      if (required) problem(line_of(table), "missing key " + in_quotes(path_of(path, key)));
      return nullptr;
    }
    // The key's line is stored under its dotted path even when its value later proves to have the
    // wrong type. The checks further down treat def_.line_of(path) != 0 as "the key was written",
    // and this store is what sets it.
    def_.lines[path_of(path, key)] = line_of(found->first);
    return &found->second;
  }

  void wrong_type(const toml::node& node, std::string_view path, std::string_view what) {
    problem(line_of(node), in_quotes(path) + " must be " + std::string(what));
  }

  // Returns nullopt both for an absent key and for one of the wrong type; a caller tells the two
  // apart only through def_.line_of.
  std::optional<std::string> text(const toml::table& table, std::string_view path,
                                  std::string_view key, bool required = false) {
    const toml::node* node = find(table, path, key, required);
    if (node == nullptr) return std::nullopt;
    if (const auto* value = node->as_string()) return value->get();
    wrong_type(*node, path_of(path, key), "a text in quotes");
    return std::nullopt;
  }

  // A float, or an integer outside [low, high], gets the same message. For example width = 0 with
  // low 1 and high 4000 reads "must be a whole number from 1 to 4000".
  std::optional<long long> number(const toml::table& table, std::string_view path,
                                  std::string_view key, long long low, long long high,
                                  bool required = false) {
    const toml::node* node = find(table, path, key, required);
    if (node == nullptr) return std::nullopt;
    const auto* value = node->as_integer();
    if (value == nullptr || value->get() < low || value->get() > high) {
      wrong_type(*node, path_of(path, key),
                 "a whole number from " + std::to_string(low) + " to " + std::to_string(high));
      return std::nullopt;
    }
    return value->get();
  }

  // One non-text item sets `array` to null, so the whole list is refused. An empty list is
  // accepted as an empty vector.
  std::optional<std::vector<std::string>> texts(const toml::table& table, std::string_view path,
                                                std::string_view key, bool required = false) {
    const toml::node* node = find(table, path, key, required);
    if (node == nullptr) return std::nullopt;
    const toml::array* array = node->as_array();
    std::vector<std::string> values;
    if (array != nullptr) {
      for (const toml::node& item : *array) {
        if (!item.is_string()) {
          array = nullptr;
          break;
        }
        values.push_back(item.as_string()->get());
      }
    }
    if (array == nullptr) {
      wrong_type(*node, path_of(path, key), "a list of texts in quotes");
      return std::nullopt;
    }
    return values;
  }

  // A list of exactly two non-empty texts: a left and a right marker.
  std::optional<std::array<std::string, 2>> markers(const toml::node& node, std::string_view path,
                                                    bool second_may_be_empty = false) {
    const toml::array* array = node.as_array();
    if (array == nullptr || array->size() != 2 || !(*array)[0].is_string() ||
        !(*array)[1].is_string() || (*array)[0].as_string()->get().empty() ||
        (!second_may_be_empty && (*array)[1].as_string()->get().empty())) {
      wrong_type(node, path,
                 second_may_be_empty ? "a list of two texts, the first not empty"
                                     : "a list of two texts that are not empty");
      return std::nullopt;
    }
    return std::array<std::string, 2>{(*array)[0].as_string()->get(),
                                      (*array)[1].as_string()->get()};
  }

  std::optional<std::array<std::string, 2>> markers_at(const toml::table& table,
                                                       std::string_view path,
                                                       std::string_view key) {
    const toml::node* node = find(table, path, key, false);
    if (node == nullptr) return std::nullopt;
    return markers(*node, path_of(path, key));
  }

  // One of `choices`, by its index.
  std::optional<std::size_t> choice(const toml::table& table, std::string_view path,
                                    std::string_view key,
                                    std::initializer_list<std::string_view> choices,
                                    bool required = false) {
    const toml::node* node = find(table, path, key, required);
    if (node == nullptr) return std::nullopt;
    if (const auto* value = node->as_string()) {
      for (std::size_t i = 0; i < choices.size(); ++i)
        if (value->get() == choices.begin()[i]) return i;
    }
    std::vector<std::string_view> names;
    for (const std::string_view name : choices) names.push_back(name);
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i)
      list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + in_quotes(names[i]);
    wrong_type(*node, path_of(path, key), list);
    return std::nullopt;
  }

  // Searches with an empty path, so `key` is a top-level key and its path is the key itself.
  const toml::table* table_at(const toml::table& table, std::string_view key, bool required) {
    const toml::node* node = find(table, "", key, required);
    if (node == nullptr) return nullptr;
    if (const toml::table* inner = node->as_table()) return inner;
    wrong_type(*node, key, "a table ([" + std::string(key) + "])");
    return nullptr;
  }

  // The tables of an array of tables ([[key]]), with their paths.
  std::vector<std::pair<const toml::table*, std::string>> tables_at(const toml::table& table,
                                                                    std::string_view key,
                                                                    bool required) {
    std::vector<std::pair<const toml::table*, std::string>> tables;
    const toml::node* node = find(table, "", key, required);
    if (node == nullptr) return tables;
    const toml::array* array = node->as_array();
    if (array != nullptr && array->is_array_of_tables()) {
      for (std::size_t i = 0; i < array->size(); ++i) {
        const std::string path = std::string(key) + "[" + std::to_string(i) + "]";
        def_.lines[path] = line_of((*array)[i]);
        tables.emplace_back((*array)[i].as_table(), path);
      }
    } else if (array == nullptr || !array->empty()) {
      wrong_type(*node, key, "tables written [[" + std::string(key) + "]]");
    }
    return tables;
  }

  // Checks on values already read.
  void check_template(std::string_view path, const std::string& value,
                      std::initializer_list<std::string_view> allowed) {
    for (const std::string_view variable : template_variables(value)) {
      if (std::find(allowed.begin(), allowed.end(), variable) != allowed.end()) continue;
      std::vector<std::string_view> names;
      for (const std::string_view name : allowed) names.push_back(name);
      problem(def_.line_of(path), "unknown template variable {" + std::string(variable) + "} in " +
                                      in_quotes(path) + " (it may use {" + joined(names, "}, {") +
                                      "})");
    }
  }

  // A text the pages are compared with must have a GBK form.
  void check_page_text(std::string_view path, const std::string& value) {
    if (!gbk_can_hold(value))
      problem(def_.line_of(path),
              in_quotes(path) +
                  " holds a character that GBK pages cannot hold (write it as \\x{…} in "
                  "a pattern)");
  }

  // The line inside a pattern written from `line` on, `offset` bytes in.
  int line_inside(int line, const std::string& value, std::size_t offset) const {
    return line + static_cast<int>(std::count(value.begin(), value.begin() + offset, '\n'));
  }

  // The GBK check runs whether or not the pattern compiles. Only a compile failure needs the extra
  // work of finding the line of the error inside the pattern.
  std::optional<CompiledPattern> pattern(std::string_view path, const std::string& value,
                                         const toml::node& node) {
    check_page_text(path, value);
    CompiledPattern compiled = compile_pattern(value);
    if (!compiled.compiles) {
      // A multi-line literal string drops the line feed right after its
      // opening quotes: its text starts on the next line.
      int line = line_of(node);
      if (const std::size_t opening = line_start(line_of(node)) + node.source().begin.column - 1;
          text_.substr(std::min(opening, text_.size())).starts_with("'''\n") ||
          text_.substr(std::min(opening, text_.size())).starts_with("\"\"\"\n") ||
          text_.substr(std::min(opening, text_.size())).starts_with("'''\r\n") ||
          text_.substr(std::min(opening, text_.size())).starts_with("\"\"\"\r\n"))
        ++line;
      // The byte is shown 1-based. An offset at or past the pattern's end is reported as "at the
      // end of the pattern".
      problem(line_inside(line, value, compiled.offset),
              in_quotes(path) + " does not compile: " + compiled.error +
                  (compiled.offset >= value.size()
                       ? std::string(" (at the end of the pattern)")
                       : " (at byte " + std::to_string(compiled.offset + 1) + " of the pattern)"));
      return std::nullopt;
    }
    return compiled;
  }

  // Where line `line` (1-based) starts in the file's text.
  std::size_t line_start(int line) const {
    std::size_t at = 0;
    for (int i = 1; i < line && at != std::string_view::npos; ++i) {
      at = text_.find('\n', at);
      if (at != std::string_view::npos) ++at;
    }
    return at == std::string_view::npos ? text_.size() : at;
  }

  void read_top(const toml::table& root);
  void read_search(const toml::table& root);
  void read_first_page(const toml::table& root);
  void read_paging(const toml::table& root);
  void read_rows(const toml::table& root);
  void read_columns(const toml::table& root);
  void read_clean(const toml::node& node, const std::string& path, ColumnDefinition& column);
  void read_follow_ups(const toml::table& root);
  void read_validity(const toml::table& root);
  void check_roles();

  // Set when a section is only partly taken. check_roles uses these flags so it never reports a
  // column or role as missing when it was only written wrongly.
  std::string_view text_;
  LoadedDefinition& loaded_;
  EngineDefinition& def_;
  bool columns_whole_ = true;  // every [[columns]] table was read
  bool rows_whole_ = true;     // every [[rows]] pattern was read
  bool kind_known_ = false;    // "kind" was read
};

// The role names that appear in problem messages; they are the roles that group_role accepts.
constexpr std::string_view kGroupRoles =
    "title, date, size, popularity, magnet_link, "
    "detail_page, share_address";

// Accepts a role for a row-pattern group or a follow-up. A row number, share_state and sources
// come from elsewhere, never from page text.
bool group_role(ColumnRole role) {
  return role != ColumnRole::row_number && role != ColumnRole::share_state &&
         role != ColumnRole::sources;
}

void Reader::read(const toml::table& root) {
  // The version comes first: a file for a newer format is refused as a
  // whole, whatever else it says.
  const toml::node* format = find(root, "", "format", true);
  // Without a readable format, nothing else in the file is looked at; the file gets only this one
  // problem.
  if (format == nullptr) return;
  const auto* version = format->as_integer();
  if (version == nullptr) {
    wrong_type(*format, "format",
               "a whole number (this program reads format " +
                   std::to_string(kDefinitionFormatVersion) + ")");
    return;
  }
  if (version->get() > kDefinitionFormatVersion) {
    problem(line_of(*format), "written for format " + std::to_string(version->get()) +
                                  ", but this program reads format " +
                                  std::to_string(kDefinitionFormatVersion) +
                                  " and older: a newer Trovix is needed");
    return;
  }
  if (version->get() < 1) {
    problem(line_of(*format), "format " + std::to_string(version->get()) +
                                  " does not exist (this program reads format " +
                                  std::to_string(kDefinitionFormatVersion) + ")");
    return;
  }
  // Only a format from 1 to kDefinitionFormatVersion reaches the checks below.
  def_.format = static_cast<int>(version->get());

  only_keys(root, "",
            {"format", "name", "caption", "kind", "sites", "charset", "keyword", "progress_label",
             "min_interval_ms", "allowed_hosts", "id_width", "magnet_between", "search",
             "first_page", "paging", "rows", "columns", "follow_ups", "validity"});
  // The order is required: read_search reads method before body, read_paging tests the redirect
  // read_search set, read_validity tests the kind read_top set, and check_roles needs everything.
  read_top(root);
  read_search(root);
  read_first_page(root);
  read_paging(root);
  read_rows(root);
  read_columns(root);
  read_follow_ups(root);
  read_validity(root);
  check_roles();
}

// The name is stored even when it breaks a rule, so the later checks still have it to refer to.
void Reader::read_top(const toml::table& root) {
  if (const auto name = text(root, "", "name", true)) {
    def_.name = *name;
    const bool characters = std::all_of(name->begin(), name->end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
    // A name made only of digits, such as "42", or "all" is refused because the command line would
    // read it as an engine number or as every engine.
    const bool digits = name->find_first_not_of("0123456789") == std::string::npos;
    if (name->empty() || name->size() > kMaxNameLength || !characters)
      problem(def_.line_of("name"), "\"name\" must be 1 to " + std::to_string(kMaxNameLength) +
                                        " of a-z, 0-9, '_' and '-'");
    else if (digits || *name == "all")
      problem(def_.line_of("name"),
              "\"name\" " + in_quotes(*name) + " would read as an engine number or \"all\"");
  }
  if (const auto caption = text(root, "", "caption", true)) {
    def_.caption = *caption;
    if (caption->empty()) problem(def_.line_of("caption"), "\"caption\" is empty");
    check_page_text("caption", *caption);
  }
  // A missing or unknown kind leaves kind_known_ false, which turns off the kind-dependent checks
  // in read_validity and check_roles.
  const auto kind = choice(root, "", "kind", {"torrent", "cloud_disk"}, true);
  if (kind) def_.kind = *kind == 0 ? EngineKind::torrent : EngineKind::cloud_disk;
  kind_known_ = kind.has_value();
  // Each site is checked on its own. The list is kept even when some site has a problem, because
  // the load has already failed by then.
  if (const auto sites = texts(root, "", "sites", true)) {
    if (sites->empty()) problem(def_.line_of("sites"), "\"sites\" names no address");
    for (const std::string& site : *sites)
      if (const std::string trouble = address_problem(site); !trouble.empty())
        problem(def_.line_of("sites"), "site " + in_quotes(site) + " " + trouble);
    def_.sites = *sites;
  }
  if (const auto charset = text(root, "", "charset")) {
    // "detect" leaves def_.charset as it was. For any other name, converting an empty text with it
    // is the test of whether the program knows that charset.
    if (*charset != "detect") {
      if (charset->empty() || !charset_to_gbk("", *charset))
        problem(def_.line_of("charset"),
                "\"charset\" " + in_quotes(*charset) + " is no charset this program knows");
      else
        def_.charset = *charset;
    }
  }
  if (const auto keyword = choice(root, "", "keyword", {"utf8", "gbk", "utf8_form", "raw"})) {
    constexpr std::array encodings{KeywordEncoding::utf8, KeywordEncoding::gbk,
                                   KeywordEncoding::utf8_form, KeywordEncoding::raw};
    // This array must stay in the order of the choice list above.
    def_.keyword = encodings[*keyword];
  }
  if (const auto label = text(root, "", "progress_label")) {
    check_page_text("progress_label", *label);
    def_.progress_label = *label;
  } else {
    // With no label, the caption serves instead, which is why caption is read first.
    def_.progress_label = def_.caption;
  }
  // An absent or out-of-range value gives 0, which means no minimum wait.
  def_.min_interval_ms =
      static_cast<int>(number(root, "", "min_interval_ms", 0, kMaxIntervalMs).value_or(0));
  if (const auto hosts = texts(root, "", "allowed_hosts")) {
    for (const std::string& host : *hosts)
      if (const std::string trouble = host_problem(host); !trouble.empty())
        problem(def_.line_of("allowed_hosts"), "allowed host " + in_quotes(host) + " " + trouble);
    def_.allowed_hosts = *hosts;
  }
  // When absent or out of range, id_width keeps the value EngineDefinition already had.
  def_.id_width =
      static_cast<int>(number(root, "", "id_width", 1, kMaxColumnWidth).value_or(def_.id_width));
  if (const auto magnet = markers_at(root, "", "magnet_between")) {
    def_.magnet_left_marker = (*magnet)[0];
    def_.magnet_right_marker = (*magnet)[1];
    // The two markers are checked together as one text; that is enough because each character is
    // tested on its own.
    check_page_text("magnet_between", def_.magnet_left_marker + def_.magnet_right_marker);
  }
}

// Within this section, method must be read before body and redirect before the token checks.
void Reader::read_search(const toml::table& root) {
  const toml::table* search = table_at(root, "search", true);
  if (search == nullptr) return;
  only_keys(*search, "search", {"method", "path", "body", "redirect", "token_between"});
  if (const auto method = choice(*search, "search", "method", {"get", "post"}))
    def_.method = *method == 0 ? Method::get : Method::post;
  if (const auto path = text(*search, "search", "path", true)) {
    def_.search_path = *path;
    check_template("search.path", *path, {kKeywordVariable, kPageVariable, kOffsetVariable});
  }
  if (const auto body = text(*search, "search", "body")) {
    def_.search_body = *body;
    check_template("search.body", *body, {kKeywordVariable});
    // If method was absent or of the wrong type, the default stays in place and a body gets this
    // problem as well.
    if (def_.method != Method::post)
      problem(def_.line_of("search.body"), "\"search.body\" needs method = \"post\"");
  }
  if (const auto redirect = choice(*search, "search", "redirect", {"follow", "token"}))
    def_.redirect = *redirect == 0 ? RedirectUse::follow : RedirectUse::token;
  const auto token = markers_at(*search, "search", "token_between");
  if (token) {
    def_.token_left = (*token)[0];
    def_.token_right = (*token)[1];
  }
  // When token_between was written but wrong, markers() has already reported it, so the line test
  // keeps it from being reported again as missing.
  if (def_.redirect == RedirectUse::token && !token && def_.line_of("search.token_between") == 0)
    problem(def_.line_of("search.redirect"), "redirect = \"token\" needs \"search.token_between\"");
  if (def_.redirect != RedirectUse::token && def_.line_of("search.token_between") != 0)
    problem(def_.line_of("search.token_between"),
            "\"search.token_between\" needs redirect = \"token\"");
}

// The whole [first_page] table is optional.
void Reader::read_first_page(const toml::table& root) {
  const toml::table* first = table_at(root, "first_page", false);
  if (first == nullptr) return;
  only_keys(*first, "first_page", {"nothing_found", "count", "time"});
  if (const auto phrase = text(*first, "first_page", "nothing_found")) {
    def_.nothing_found = *phrase;
    check_page_text("first_page.nothing_found", *phrase);
    if (phrase->empty())
      problem(def_.line_of("first_page.nothing_found"), "\"first_page.nothing_found\" is empty");
  }
  // Each pattern is compiled only to check it. The text itself is stored, and only when it
  // compiles and has a group 1. first->get(key) cannot be null here, because text() has just found
  // the key.
  for (const auto& [key, field] :
       {std::pair{"count", &def_.count_pattern}, std::pair{"time", &def_.time_pattern}}) {
    const std::string path = path_of("first_page", key);
    const auto value = text(*first, "first_page", key);
    if (!value) continue;
    const auto compiled = pattern(path, *value, *first->get(key));
    if (!compiled) continue;
    if (compiled->capture_count < 1)
      problem(def_.line_of(path), in_quotes(path) + " has no group: group 1 is the " +
                                      (std::string_view(key) == "count" ? "hit count" : "time"));
    else
      *field = *value;
  }
}

void Reader::read_paging(const toml::table& root) {
  const toml::table* paging = table_at(root, "paging", true);
  if (paging == nullptr) return;
  only_keys(*paging, "paging",
            {"path", "rows_per_page", "until", "next_marker", "last_marker", "page_limit"});
  if (const auto path = text(*paging, "paging", "path")) {
    def_.page_path = *path;
    // {token} is allowed in paging.path only when redirect = "token".
    if (def_.redirect == RedirectUse::token)
      check_template("paging.path", *path,
                     {kKeywordVariable, kPageVariable, kOffsetVariable, kTokenVariable});
    else
      check_template("paging.path", *path, {kKeywordVariable, kPageVariable, kOffsetVariable});
  } else {
    // With no paging.path, later pages use the search path.
    def_.page_path = def_.search_path;
  }
  // Required; an absent or bad value leaves 0.
  def_.rows_per_page = static_cast<int>(
      number(*paging, "paging", "rows_per_page", 1, kMaxRowsPerPage, true).value_or(0));
  if (const auto until =
          choice(*paging, "paging", "until", {"count", "short_page", "empty_page", "marker"})) {
    constexpr std::array ends{PagingEnd::count, PagingEnd::short_page, PagingEnd::empty_page,
                              PagingEnd::marker};
    def_.paging_end = ends[*until];
  }
  def_.next_marker = text(*paging, "paging", "next_marker").value_or("");
  def_.last_marker = text(*paging, "paging", "last_marker").value_or("");
  check_page_text("paging.next_marker", def_.next_marker);
  check_page_text("paging.last_marker", def_.last_marker);
  // These two flags say whether each marker was written, even with a wrong type, which the empty
  // strings above could not show.
  const bool next = def_.line_of("paging.next_marker") != 0;
  const bool last = def_.line_of("paging.last_marker") != 0;
  if (def_.paging_end == PagingEnd::marker) {
    // next == last covers both being written and neither being written. Both written are reported
    // at last_marker's line; neither written is reported at until's line.
    if (next == last || (next && def_.next_marker.empty()) || (last && def_.last_marker.empty()))
      problem(def_.line_of(next && last ? "paging.last_marker" : "paging.until"),
              "until = \"marker\" needs one of \"paging.next_marker\" and "
              "\"paging.last_marker\", not empty");
  } else {
    // A marker written under any other ending is reported, since nothing would read it.
    for (const std::string_view key : {"paging.next_marker", "paging.last_marker"})
      if (def_.line_of(key) != 0)
        problem(def_.line_of(key), in_quotes(key) + " needs until = \"marker\"");
  }
  def_.page_limit = static_cast<int>(
      number(*paging, "paging", "page_limit", 1, kMaxPageLimit).value_or(def_.page_limit));
}

// At most two patterns are read; a third is reported at rows[2]'s line and skipped.
void Reader::read_rows(const toml::table& root) {
  const auto tables = tables_at(root, "rows", true);
  if (tables.size() > 2)
    problem(def_.line_of("rows[2]"), "more than two [[rows]] patterns (one or two are read)");
  if (tables.empty() && def_.line_of("rows") != 0)
    problem(def_.line_of("rows"), "no [[rows]] pattern");
  // Shared across both patterns, so a role may be named in only one of them; naming title in both
  // counts as "named twice".
  std::set<ColumnRole> seen;
  for (std::size_t i = 0; i < tables.size() && i < 2; ++i) {
    const auto& [table, path] = tables[i];
    only_keys(*table, path, {"pattern"});
    const auto value = text(*table, path, "pattern", true);
    const std::string key = path + ".pattern";
    // A missing, empty, or failing pattern clears rows_whole_, so check_roles does not claim that
    // a column is unfilled.
    if (!value || value->empty()) {
      if (value) problem(def_.line_of(key), in_quotes(key) + " is empty");
      rows_whole_ = false;
      continue;
    }
    const auto compiled = pattern(key, *value, *table->get("pattern"));
    if (!compiled) {
      rows_whole_ = false;
      continue;
    }
    // groups and group_numbers are parallel: group_numbers[i] is the capture number that fills
    // role groups[i].
    RowPattern row{.pattern = *value, .line = def_.line_of(key)};
    for (const CompiledPattern::Group& group : compiled->named_groups) {
      const std::optional<ColumnRole> role = column_role_named(group.name);
      // A rejected group is skipped, but the pattern is kept, and rows_whole_ stays true.
      if (!role || !group_role(*role)) {
        problem(def_.line_of(key), "group " + in_quotes(group.name) +
                                       " names no column role (a group is named " +
                                       std::string(kGroupRoles) + ")");
        continue;
      }
      if (!seen.insert(*role).second) {
        problem(def_.line_of(key), "group " + in_quotes(group.name) + " is named twice");
        continue;
      }
      row.groups.push_back(*role);
      row.group_numbers.push_back(group.number);
    }
    if (compiled->named_groups.empty())
      problem(def_.line_of(key), in_quotes(key) +
                                     " has no named group: name each group by the role "
                                     "it fills, (?<title>…)");
    def_.rows.push_back(std::move(row));
  }
}

void Reader::read_columns(const toml::table& root) {
  const auto tables = tables_at(root, "columns", true);
  if (tables.empty() && def_.line_of("columns") != 0)
    problem(def_.line_of("columns"), "no [[columns]] table");
  // One column is taken by the ID column (see id_width), so at most kMaxEngineColumns - 1 tables
  // are read. The problem points at the first table that does not fit.
  if (tables.size() > static_cast<std::size_t>(kMaxEngineColumns - 1))
    problem(def_.line_of("columns[" + std::to_string(kMaxEngineColumns - 1) + "]"),
            "more than " + std::to_string(kMaxEngineColumns - 1) + " [[columns]] after \"ID\"");
  for (std::size_t i = 0; i < tables.size() && i < kMaxEngineColumns - 1; ++i) {
    const auto& [table, path] = tables[i];
    only_keys(*table, path, {"role", "header", "width", "clean"});
    ColumnDefinition column{.line = def_.line_of(path)};
    bool sound = true;
    if (const auto role = text(*table, path, "role", true)) {
      const std::optional<ColumnRole> named = column_role_named(*role);
      // Unlike a row group, a column may have role share_state, which the validity check fills.
      if (!named || *named == ColumnRole::row_number || *named == ColumnRole::sources) {
        problem(def_.line_of(path + ".role"), in_quotes(path + ".role") + " " + in_quotes(*role) +
                                                  " is no column role (" +
                                                  std::string(kGroupRoles) + " or share_state)");
        sound = false;
      } else if (def_.column_of(*named) != nullptr) {
        problem(def_.line_of(path + ".role"), "a second column of role " + in_quotes(*role));
        sound = false;
      } else {
        column.role = *named;
      }
    } else {
      sound = false;
    }
    if (const auto header = text(*table, path, "header", true)) {
      column.header = *header;
      if (header->empty())
        problem(def_.line_of(path + ".header"), in_quotes(path + ".header") + " is empty");
      check_page_text(path + ".header", *header);
    }
    column.width =
        static_cast<int>(number(*table, path, "width", 1, kMaxColumnWidth, true).value_or(0));
    if (const toml::node* clean = find(*table, path, "clean", false))
      read_clean(*clean, path + ".clean", column);
    // Only the role decides whether the column is kept. A column with a bad header or width is
    // still kept (with width 0), and its problem alone makes the load fail.
    if (sound)
      def_.columns.push_back(std::move(column));
    else
      columns_whole_ = false;
  }
}

// Each step is an inline table with exactly one key. A bad step is reported and skipped; good
// steps keep their order.
void Reader::read_clean(const toml::node& node, const std::string& path, ColumnDefinition& column) {
  const toml::array* steps = node.as_array();
  if (steps == nullptr) {
    wrong_type(node, path, "a list of steps, such as [{ remove = \"<b>\" }]");
    return;
  }
  for (std::size_t i = 0; i < steps->size(); ++i) {
    const toml::node& item = (*steps)[i];
    const std::string step_path = path + "[" + std::to_string(i) + "]";
    def_.lines[step_path] = line_of(item);
    const toml::table* step = item.as_table();
    if (step == nullptr || step->size() != 1) {
      wrong_type(item, step_path,
                 "one of { replace = [\"from\", \"to\"] }, { remove = \"text\" }, { between = "
                 "[\"left\", \"right\"] }, { url_decode = \"utf8\" or \"gbk\" }, { html_decode = "
                 "true }, { prefix_site = true }");
      continue;
    }
    const auto entry = step->begin();
    const toml::key& key = entry->first;
    const toml::node& value = entry->second;
    CleanupStep made{.line = line_of(item)};
    const std::string value_path = step_path + "." + std::string(key.str());
    if (key == "replace" || key == "between") {
      // The true flag lets replace take an empty "to" text, which removes the "from" text; between
      // needs both markers.
      const auto pair = markers(value, value_path, key == "replace");
      if (!pair) continue;
      made.kind = key == "replace" ? CleanupKind::replace : CleanupKind::between;
      made.first = (*pair)[0];
      made.second = (*pair)[1];
      check_page_text(step_path, made.first + made.second);
    } else if (key == "remove") {
      if (!value.is_string() || value.as_string()->get().empty()) {
        wrong_type(value, value_path, "a text that is not empty");
        continue;
      }
      made.kind = CleanupKind::remove;
      made.first = value.as_string()->get();
      check_page_text(step_path, made.first);
    } else if (key == "url_decode") {
      const auto* charset = value.as_string();
      if (charset == nullptr || (charset->get() != "utf8" && charset->get() != "gbk")) {
        wrong_type(value, value_path, "\"utf8\" or \"gbk\"");
        continue;
      }
      made.kind = CleanupKind::url_decode;
      made.from_utf8 = charset->get() == "utf8";
    } else if (key == "html_decode" || key == "prefix_site") {
      // false is refused as well, since a step that does nothing has no place in the list.
      if (!value.is_boolean() || !value.as_boolean()->get()) {
        wrong_type(value, value_path, "true");
        continue;
      }
      made.kind = key == "html_decode" ? CleanupKind::html_decode : CleanupKind::prefix_site;
    } else {
      problem(line_of(key),
              "unknown clean-up step " + in_quotes(key.str()) +
                  " (replace, remove, between, url_decode, html_decode, prefix_site)");
      continue;
    }
    column.clean.push_back(std::move(made));
  }
}

// Follow-ups are kept in file order; check_roles relies on that order when it checks what each one
// reads.
void Reader::read_follow_ups(const toml::table& root) {
  for (const auto& [table, path] : tables_at(root, "follow_ups", false)) {
    only_keys(*table, path, {"from", "fills", "address", "method", "read", "between"});
    FollowUp follow{.line = def_.line_of(path)};
    bool sound = true;
    for (const auto& [key, field] :
         {std::pair{"from", &follow.from}, std::pair{"fills", &follow.fills}}) {
      // "fills" is required and "from" is optional.
      const auto role = text(*table, path, key, std::string_view(key) == "fills");
      if (!role) {
        // "fills" missing makes the follow-up unsound. A "from" that was never written keeps it
        // sound, but a "from" written with a wrong type (line not 0) does not.
        sound = sound && std::string_view(key) == "from" && def_.line_of(path + "." + key) == 0;
        continue;
      }
      const std::optional<ColumnRole> named = column_role_named(*role);
      // Both keys refuse title and the roles that no page fills; "fills" is narrowed further just
      // below.
      if (!named || !group_role(*named) || *named == ColumnRole::title) {
        problem(def_.line_of(path + "." + key),
                in_quotes(path + "." + key) + " must be magnet_link, detail_page or share_address" +
                    (std::string_view(key) == "from" ? " or date, size, popularity" : ""));
        sound = false;
        continue;
      }
      *field = *named;
    }
    // Runs only when both roles were read, so an absent "fills" is not reported twice.
    if (sound && follow.fills != ColumnRole::magnet_link &&
        follow.fills != ColumnRole::share_address && follow.fills != ColumnRole::detail_page) {
      problem(def_.line_of(path + ".fills"),
              in_quotes(path + ".fills") + " must be magnet_link, detail_page or share_address");
      sound = false;
    }
    if (const auto address = text(*table, path, "address")) {
      follow.address = *address;
      check_template(path + ".address", *address,
                     {kValueVariable, kSiteVariable, kKeywordVariable});
      // An address without a scheme is taken on the site's host.
      if (!address->starts_with("{") && address->find("://") != std::string::npos)
        if (const std::string trouble = address_problem(*address); !trouble.empty())
          problem(def_.line_of(path + ".address"),
                  in_quotes(path + ".address") + " " + trouble +
                      " (start it with {value}, {site} or \"/\", or write a whole address)");
    }
    if (const auto method = choice(*table, path, "method", {"get", "post"}))
      follow.method = *method == 0 ? Method::get : Method::post;
    if (const auto read = choice(*table, path, "read", {"page", "location"}))
      follow.read_location = *read == 1;
    const auto between = markers_at(*table, path, "between");
    if (between) {
      follow.left = (*between)[0];
      follow.right = (*between)[1];
      check_page_text(path + ".between", follow.left + follow.right);
    }
    const bool between_written = def_.line_of(path + ".between") != 0;
    // read = "page" needs markers to find the value in the page; read = "location" takes the
    // redirect's Location and has no use for them. Either problem is reported, but it does not
    // drop the follow-up.
    if (!follow.read_location && !between_written)
      problem(follow.line, "missing key " + in_quotes(path + ".between") +
                               " (where the value lies on the page)");
    if (follow.read_location && between_written)
      problem(def_.line_of(path + ".between"),
              in_quotes(path + ".between") + " is not read with read = \"location\"");
    // A follow-up with a bad role is dropped, and so are later role checks that would depend on
    // it.
    if (sound) def_.follow_ups.push_back(std::move(follow));
  }
}

void Reader::read_validity(const toml::table& root) {
  const toml::table* validity = table_at(root, "validity", false);
  if (validity == nullptr) return;
  only_keys(*validity, "validity", {"gone_phrases"});
  if (const auto phrases = texts(*validity, "validity", "gone_phrases")) {
    for (const std::string& phrase : *phrases) {
      if (phrase.empty()) problem(def_.line_of("validity.gone_phrases"), "a gone phrase is empty");
      check_page_text("validity.gone_phrases", phrase);
    }
    def_.gone_phrases = *phrases;
  }
  // Reported only once the kind is known to be something else.
  if (kind_known_ && def_.kind != EngineKind::cloud_disk)
    problem(def_.line_of("validity"), "[validity] is for kind = \"cloud_disk\"");
}

// Every column is filled by something, every follow-up reads a value that
// exists by then, and the kind has its link column.
void Reader::check_roles() {
  // A share_state column is the validity check's, whatever fills the rest.
  // Nor is a kind-dependent check made without a kind.
  if (!kind_known_) return;
  // Returns early above when the kind is unknown, so the title check at the end is skipped too.
  for (const ColumnDefinition& column : def_.columns)
    if (column.role == ColumnRole::share_state && def_.kind != EngineKind::cloud_disk)
      problem(column.line, "a share_state column is for kind = \"cloud_disk\"");
  // What fills a column is known only once every pattern was read.
  if (rows_whole_ && !def_.rows.empty()) {
    // share_state starts out filled because the validity check fills it. The rest come from the
    // patterns' named groups.
    std::set<ColumnRole> filled{ColumnRole::share_state};
    for (const RowPattern& row : def_.rows) filled.insert(row.groups.begin(), row.groups.end());
    // A follow-up may read only what the patterns or an earlier follow-up filled. One from
    // detail_page filling magnet_link, followed by one from magnet_link, passes; the reverse order
    // is reported. A follow-up's fills counts even when its own from was unfilled, so one gap is
    // reported once.
    for (const FollowUp& follow : def_.follow_ups) {
      if (!filled.contains(follow.from))
        problem(follow.line, "the follow-up reads " + in_quotes(column_role_name(follow.from)) +
                                 ", which no row pattern group or earlier follow-up fills");
      filled.insert(follow.fills);
    }
    for (const ColumnDefinition& column : def_.columns)
      if (!filled.contains(column.role))
        problem(column.line, "column " + in_quotes(column_role_name(column.role)) +
                                 " is filled by no row pattern group (?<" +
                                 std::string(column_role_name(column.role)) +
                                 ">…) and no follow-up");
  }
  // Only a whole set of columns says what is missing from it.
  if (!columns_whole_ || def_.columns.empty()) return;
  // Kind-specific link columns are reported at the [[columns]] line, since no single table is at
  // fault.
  const int line = def_.line_of("columns");
  if (def_.column_of(ColumnRole::title) == nullptr) problem(line, "no column of role \"title\"");
  if (def_.kind == EngineKind::cloud_disk && def_.column_of(ColumnRole::share_address) == nullptr)
    problem(line, "kind = \"cloud_disk\" needs a column of role \"share_address\"");
  if (def_.kind == EngineKind::torrent && def_.column_of(ColumnRole::magnet_link) == nullptr &&
      def_.column_of(ColumnRole::detail_page) == nullptr)
    problem(line, "kind = \"torrent\" needs a column of role \"magnet_link\" or \"detail_page\"");
}

}  // namespace

// The definition is returned with only its file set when the text is not UTF-8 or not TOML, and a
// problem explains why.
LoadedDefinition load_definition_text(std::string_view text, const std::string& file) {
  LoadedDefinition loaded;
  loaded.definition.file = file;
  if (const std::optional<std::size_t> bad = first_invalid_utf8(text)) {
    // The line is 1 plus the line feeds before the bad byte, and the byte is shown in hex, for
    // example 0xFF.
    const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + *bad, '\n'));
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(text[*bad]));
    loaded.problems.push_back(
        {file, line, std::string("not UTF-8 text (byte ") + byte + "): save the file as UTF-8"});
    return loaded;
  }
  toml::table root;
  try {
    // toml::parse throws parse_error on bad syntax. Its line is raised to 1 when the error has no
    // line.
    root = toml::parse(text, file);
  } catch (const toml::parse_error& error) {
    loaded.problems.push_back({file, std::max(1, static_cast<int>(error.source().begin.line)),
                               "not TOML: " + std::string(error.description())});
    return loaded;
  }
  Reader(text, loaded).read(root);
  // Sorting puts the problems in file order. stable_sort keeps problems on the same line in the
  // order they were found.
  std::stable_sort(
      loaded.problems.begin(), loaded.problems.end(),
      [](const DefinitionProblem& a, const DefinitionProblem& b) { return a.line < b.line; });
  return loaded;
}

LoadedDefinition load_definition_file(const std::string& path) {
  LoadedDefinition loaded;
  loaded.definition.file = path;
  std::error_code error;
  // The error_code overload reports failure through `error` rather than by throwing.
  const auto status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) {
    loaded.problems.push_back({path, 0, "cannot be read: no such file"});
    return loaded;
  }
  // A pipe or a device would never end (or never start).
  if (!std::filesystem::is_regular_file(status)) {
    loaded.problems.push_back({path, 0, "cannot be read: not a regular file"});
    return loaded;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    loaded.problems.push_back({path, 0, "cannot be read: permission denied or gone"});
    return loaded;
  }
  // Asks for one byte past the limit. gcount gives what was actually read, so a 300-byte file
  // becomes a 300-byte text.
  std::string text(kMaxDefinitionBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  // A short file stops at its end, which is not a read error; only bad() counts as one.
  if (in.bad()) {
    loaded.problems.push_back({path, 0, "cannot be read: a read error"});
    return loaded;
  }
  // Only a file of more than the limit can reach here, through the extra byte.
  if (text.size() > kMaxDefinitionBytes) {
    loaded.problems.push_back({path, 0,
                               "is larger than " +
                                   std::to_string(kMaxDefinitionBytes / 1024 / 1024) +
                                   " MiB: no definition is that long"});
    return loaded;
  }
  return load_definition_text(text, path);
}

}  // namespace trovix
