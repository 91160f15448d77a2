#include "cli/search_command.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cli/options.h"
#include "cli/output_formats.h"
#include "results/list_sort.h"
#include "results/result_filter.h"
#include "search/all_engines_search.h"
#include "search/engine_list.h"
#include "search/merged_results.h"
#include "search/results_list.h"
#include "search/search_controller.h"
#include "search/search_log.h"
#include "web/codec.h"
#include "web/text_ops.h"
#include "web/web_request.h"

namespace trovix {

namespace {

// A column of the engine to sort by, and which way.
struct ColumnClick {
  int column = 1;
  ColumnRole role = ColumnRole::title;
  bool ascending = false;
};

// The names --sort knows besides the header texts.
std::string_view sort_name(ColumnRole role) {
  switch (role) {
    case ColumnRole::row_number:
      return "id";
    case ColumnRole::title:
      return "title";
    case ColumnRole::date:
      return "date";
    case ColumnRole::size:
      return "size";
    case ColumnRole::popularity:
      return "popularity";
    case ColumnRole::magnet_link:
      return "magnet";
    case ColumnRole::detail_page:
      return "detail";
    case ColumnRole::share_address:
      return "share";
    case ColumnRole::share_state:
      return "state";
    case ColumnRole::sources:
      return "sources";
  }
  return {};
}

// "COLUMN:asc" → "COLUMN" and true; "COLUMN:desc" and "COLUMN" → false.
// Nothing when the text after the last ":" is another word.
std::optional<std::pair<std::string_view, bool>> split_direction(std::string_view value) {
  const std::size_t colon = value.rfind(':');
  if (colon == std::string_view::npos) return std::pair{value, false};
  const std::string direction = to_lower(value.substr(colon + 1));
  if (direction != "asc" && direction != "desc") return std::nullopt;
  return std::pair{value.substr(0, colon), direction == "asc"};
}

// Whether a word after --sort is meant as its column: a name --sort knows or
// a header text of any engine, with or without ":asc" or ":desc". Any other
// word is the keyword, as it was before --sort took a value.
bool names_a_column(std::string_view word, const EngineList& engines) {
  const auto split = split_direction(word);
  if (split && split->first.size() != word.size()) return true;
  if (!split) word = word.substr(0, word.rfind(':'));  // "size:up": a column, a bad direction
  const std::string name = to_lower(word);
  std::vector<const EngineRow*> rows = engines.rows();
  rows.push_back(&kMergedRow);  // --engine all lists the merged columns
  for (const EngineRow* engine : rows) {
    for (int c = 0; c < engine->column_count(); ++c) {
      const ColumnSpec& heading = engine->columns[static_cast<std::size_t>(c)];
      if (word == heading.title || name == sort_name(heading.role)) return true;
    }
  }
  return false;
}

// Reads --sort's value against the engine's columns. Gives the problem,
// empty when read.
std::string read_sort_column(std::string_view value, const EngineRow& engine,
                             const std::string& which, ColumnClick& click) {
  const auto split = split_direction(value);
  if (!split)
    return "the --sort direction in \"" + std::string(value) + "\" is neither asc nor desc";
  const std::string name = to_lower(split->first);
  for (int c = 0; c < engine.column_count(); ++c) {
    const ColumnSpec& heading = engine.columns[static_cast<std::size_t>(c)];
    if (split->first == heading.title || name == sort_name(heading.role)) {
      click = {c, heading.role, split->second};
      return {};
    }
  }
  std::string known;
  for (int c = 0; c < engine.column_count(); ++c) {
    const ColumnSpec& heading = engine.columns[static_cast<std::size_t>(c)];
    known += (c == 0 ? "" : ", ") + std::string(sort_name(heading.role)) + " (" +
             std::string(heading.title) + ")";
  }
  return "unknown --sort column \"" + std::string(split->first) + "\": " + which + " sorts by " +
         known;
}

struct SearchArguments {
  const EngineRow* engine = nullptr;
  std::string engine_text;  // as --engine named it: a number, a defined engine's name, all, a list
  std::optional<std::string> services;
  std::optional<std::string> engines_folder;  // --engines DIR
  OutputFormat format = OutputFormat::tsv;
  std::optional<std::string> keyword;
  bool sort = false;
  std::optional<std::string> sort_by;  // --sort's COLUMN[:asc|desc] as typed (UTF-8)
  ColumnClick sort_column;             // sort_by read against the engine
  std::optional<std::string> output;
  bool verbose = false;
  std::optional<int> parallel;
  FilterInput filter;  // as typed (UTF-8), read as the window reads its boxes
  // --engine all or a list ("1,3,4"): the engines searched at once, merged.
  std::vector<int> engine_numbers;
  bool no_group = false;  // --no-group: every hit of every engine on its own row
};

std::string lf_line_ends(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

// The value of one of search's valued options. Gives the problem, empty when taken.
std::string take_value(std::string_view name, std::string_view value, SearchArguments& parsed) {
  if (name == "--engine") {
    parsed.engine_text = std::string(value);  // the last --engine counts; read once loaded
  } else if (name == "--parallel") {
    parsed.parallel = parallel_requests_value(value);
    if (!parsed.parallel)
      return "--parallel needs a whole number from 1 to " + std::to_string(kMaxParallelRequests);
  } else if (name == "--output") {
    if (value.empty()) return "--output needs a file name";
    parsed.output = std::string(value);
  } else if (name == "--filter") {
    if (!valid_utf8(value)) return "the --filter text is not valid UTF-8";
    parsed.filter.words = std::string(value);
  } else if (name == "--min-size" || name == "--max-size") {
    (name == "--min-size" ? parsed.filter.min_size : parsed.filter.max_size) = std::string(value);
  } else {
    const std::optional<OutputFormat> format = output_format_named(value);
    if (!format)
      return "unknown format \"" + std::string(value) + "\" (tsv, csv, json, txt or xls)";
    parsed.format = *format;
  }
  return {};
}

// The filter options the engine cannot serve, or whose text cannot be used
// as a whole: the window hints and goes on, a command says so and stops.
std::string filter_problem(const SearchArguments& parsed) {
  const auto no_size = [](std::string_view name, const std::string& value) {
    return std::string(name) + " \"" + value +
           "\" is no size (write a number and a unit: 700MB, 1.5GB, 200 KB)";
  };
  const CompiledFilter filter = read_filter(parsed.filter);
  for (const FilterProblem problem : filter.problems) {
    switch (problem) {
      case FilterProblem::words_not_gbk:
        return "the --filter text holds characters that GBK cannot represent";
      case FilterProblem::too_long:
        return "the --filter text is longer than " + std::to_string(kMaxFilterText) + " bytes";
      case FilterProblem::unbalanced_quote:
        return "the --filter text has a double quote that is never closed";
      case FilterProblem::lone_minus:
        return "the --filter text has a \"-\" with no word after it";
      case FilterProblem::invalid_gbk:
        return "the --filter text holds a word that is not valid text";
      case FilterProblem::min_size_unreadable:
        return no_size("--min-size", parsed.filter.min_size);
      case FilterProblem::max_size_unreadable:
        return no_size("--max-size", parsed.filter.max_size);
      case FilterProblem::size_range_reversed:
        return "--max-size is below --min-size";
      case FilterProblem::no_size_column:
        break;  // said below, with the engine's number
    }
  }
  if (parsed.engine == nullptr) return {};
  const FilterColumns columns = filter_columns(*parsed.engine);
  const std::string which = "engine " + parsed.engine_text;
  if (parsed.filter.valid_only && columns.state < 0)
    return "--valid-only needs a cloud-disk engine (" + which + " lists no share states)";
  if ((filter.min_bytes || filter.max_bytes) && columns.size < 0)
    return "--min-size and --max-size need a torrent engine (" + which + " lists no sizes)";
  return {};
}

// Parses what follows "search". Gives the problem, empty on success.
std::string parse_search(int argc, char** argv, SearchArguments& parsed,
                         const EngineList& engines) {
  ArgumentReader reader(argc, argv, 2);
  bool sort_attached = false;  // the last --sort's column was written "--sort=COLUMN"
  bool engine_given = false;
  while (!reader.at_end()) {
    const Argument arg = reader.next();
    if (arg.kind == Argument::Kind::end_of_options) continue;
    if (arg.kind == Argument::Kind::word) {
      if (parsed.keyword) return "more than one keyword (quote a keyword that holds spaces)";
      parsed.keyword = std::string(arg.spelled);
      continue;
    }
    const std::string_view name = arg.name;
    std::string problem;
    if (name == "--verbose" && !arg.attached) {
      parsed.verbose = true;
    } else if (name == "--no-group") {
      if (arg.attached) return "--no-group takes no value";
      parsed.no_group = true;
    } else if (name == "--sort") {
      parsed.sort = true;
      if (arg.attached) {
        if (arg.attached->empty()) return "--sort= needs a column";
        parsed.sort_by = std::string(*arg.attached);
        sort_attached = true;
      } else if (const auto word = reader.peek_word();
                 word && (parsed.keyword || names_a_column(*word, engines))) {
        parsed.sort_by = std::string(*word);
        reader.take_word();
        sort_attached = false;
      }
    } else if (name == "--services") {
      problem =
          read_services_option(reader, arg, MissingServicesFile::needs_a_value, parsed.services);
    } else if (name == "--engines") {
      problem = read_engines_option(reader, arg, parsed.engines_folder);
    } else if (name == "--valid-only" || name == "--unique") {
      if (arg.attached) return std::string(name) + " takes no value";
      (name == "--unique" ? parsed.filter.unique : parsed.filter.valid_only) = true;
    } else if (name == "--engine" || name == "--format" || name == "--parallel" ||
               name == "--output" || name == "--filter" || name == "--min-size" ||
               name == "--max-size") {
      const std::optional<std::string_view> value = reader.value(arg);
      if (!value) return std::string(name) + " needs a value";
      engine_given = engine_given || name == "--engine";
      problem = take_value(name, *value, parsed);
    } else {
      return "unknown option " + std::string(name);
    }
    if (!problem.empty()) return problem;
  }
  if (!engine_given) return "search needs --engine N or --engine NAME";
  if (!parsed.keyword && parsed.sort_by && !sort_attached)
    return "search needs a keyword (--sort took \"" + *parsed.sort_by +
           "\" as its column; write a keyword that names a column after \"--\")";
  if (!parsed.keyword) return "search needs a keyword";
  if (parsed.keyword->empty()) return "the keyword is empty";
  if (!valid_utf8(*parsed.keyword)) return "the keyword is not valid UTF-8";
  if (has_control_characters(*parsed.keyword)) return "the keyword holds control characters";
  if (parsed.sort_by && !valid_utf8(*parsed.sort_by)) return "the --sort column is not valid UTF-8";
  return {};
}

// The engine --engine names: "all" or a list such as "1,3,4" (engines
// searched at once), a number (the built-in engines' 1, 2, …, and 0 the test
// engine) or a defined engine's name. Gives the problem, empty when found.
std::string find_engine(SearchArguments& parsed, const LoadedEngines& loaded) {
  const EngineList& engines = loaded.engines();
  const std::string_view value = parsed.engine_text;
  if (value == "all" || value.find(',') != std::string_view::npos) {
    parsed.engine_numbers = parse_engine_numbers(value, engines);
    if (parsed.engine_numbers.empty())
      return "unknown engines \"" + std::string(value) + "\" (all, or numbers from 1 to " +
             std::to_string(engines.searchable().size()) + " separated by commas, each once)";
    return {};
  }
  if (parsed.no_group) return "--no-group needs --engine all or a list of engines";
  const bool digits = !value.empty() && value.size() <= 3 &&
                      value.find_first_not_of("0123456789") == std::string_view::npos &&
                      (value.size() == 1 || value[0] != '0');
  if (digits) {
    int number = -1;
    std::from_chars(value.data(), value.data() + value.size(), number);
    parsed.engine = engines.by_number(number);
  } else {
    parsed.engine = engines.by_name(value);
  }
  if (parsed.engine != nullptr && parsed.engine->entry != nullptr) return {};
  for (const auto& defined : loaded.definitions())
    if (!defined->offered() && !value.empty() && defined->loaded.definition.name == value)
      return "engine \"" + std::string(value) +
             "\" is not offered: " + defined->loaded.definition.file +
             " has problems (trovix engines check " + defined->loaded.definition.file + ")";
  std::string known = "engines are 0 to " + std::to_string(engines.offered().size());
  if (!engines.defined().empty()) known += ", or a defined engine's name (trovix engines)";
  return "unknown engine \"" + std::string(value) + "\" (" + known + ")";
}

// --sort's column read against the engine found (several engines at once
// list the merged columns). Gives the problem, empty when read.
std::string sort_problem(SearchArguments& parsed) {
  if (!parsed.sort_by) return {};
  return parsed.engine != nullptr
             ? read_sort_column(*parsed.sort_by, *parsed.engine, "engine " + parsed.engine_text,
                                parsed.sort_column)
             : read_sort_column(*parsed.sort_by, kMergedRow, "the merged list", parsed.sort_column);
}

// The engine as the messages name it: its number, or a defined engine's name.
std::string engine_label(const SearchArguments& arguments, const EngineList& engines) {
  if (engines.is_defined(arguments.engine))
    return "\"" + std::string(arguments.engine->services_key) + "\"";
  return std::to_string(engines.number_of(arguments.engine));
}

// A new user's search finds nothing until the engine points at a real site;
// say where that is set instead of leaving an empty list unexplained.
std::string first_run_line(const SearchArguments& arguments) {
  return "trovix: engine " + arguments.engine_text +
         " has no site address configured (only its built-in placeholder); set " +
         std::string(arguments.engine->services_key) + " in [sites] of " + user_services_path() +
         ", or on the window's \"站点设置\" page (see man trovix, SERVICES FILE)";
}

// --verbose: "trovix: GET <address> -> 200 OK (12 ms)", UTF-8, one line per
// request, so a dead or slow site is told apart from one with no results.
RequestObserver verbose_request_line(std::ostream& err, std::mutex& err_mutex) {
  return [&err, &err_mutex](const RequestRecord& record) {
    // Addresses come from pages too: control bytes are shown as escapes, so
    // none of them reaches the terminal.
    std::string address;
    for (const char c : gbk_to_utf8(record.url)) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7F) {
        static constexpr char hex[] = "0123456789ABCDEF";
        address += '%';
        address += hex[byte >> 4];
        address += hex[byte & 0x0F];
      } else {
        address += c;
      }
    }
    const std::string status = record.status.empty() ? "(no status)" : gbk_to_utf8(record.status);
    std::lock_guard lock(err_mutex);
    err << "trovix: " << record.method << " " << address << " -> " << status << " ("
        << record.elapsed.count() << " ms)\n"
        << std::flush;
  };
}

// The rows the search listed, or with a filter only those it shows (the count
// on standard error), in the asked format; `sources_of` gives a merged list's
// sources for the rows written (empty for one engine's list).
int write_rows(MemoryResultsList& list, const SearchArguments& arguments, const EngineList& engines,
               std::ostream& out, std::ostream& err,
               const std::function<RowSources(const ResultsList&)>& sources_of) {
  const auto write = [&](ResultsList& rows) {
    if (!sources_of) return write_search_output(rows, arguments.format, arguments.output, out, err);
    const RowSources sources = sources_of(rows);
    return write_search_output(rows, arguments.format, arguments.output, out, err, &sources);
  };
  const CompiledFilter filter = read_filter(arguments.filter);
  if (!filter.active()) return write(list);
  MemoryResultsList shown;
  list.run_atomically([&](ResultsList& all) {
    copy_rows(all, shown_rows(all, filter, filter_columns_of(all, engines)), shown);
  });
  err << "trovix: the filter shows " << shown.row_count() << " of " << list.row_count()
      << " rows\n";
  return write(shown);
}

// Several engines at once: the merged rows (or with --no-group every hit),
// each engine's outcome line and the summary on standard error as they come.
// 0 when at least one engine answered, 1 when none did.
int run_merged_search(const SearchArguments& arguments, const std::string& keyword,
                      const ServiceAddresses& services, MemoryResultsList& list, SearchLog& log,
                      std::ostream& out, std::ostream& err, std::mutex& err_mutex,
                      const EngineList& engines) {
  AllEnginesOutcome outcome;
  std::vector<MergedRow> rows;
  {
    AllEnginesSearch search(list, log, services, engines);
    AllEnginesCommandUi ui;
    ui.keyword_box_text = keyword;
    ui.options = {.engines = arguments.engine_numbers, .group = !arguments.no_group};
    ui.hooks.ended = [&outcome](const AllEnginesOutcome& ending) { outcome = ending; };
    if (arguments.verbose) ui.hooks.request_observer = verbose_request_line(err, err_mutex);
    if (all_engines_command(search, list, log, ui) != SearchCommandResult::started) {
      err << "trovix: the engines could not start\n";
      return 1;
    }
    search.wait();
    rows = search.rows();
  }
  if (arguments.sort) {
    if (arguments.sort_by) {
      const ColumnClick& click = arguments.sort_column;
      column_click_sort(list, log, click.column, click.role, click.ascending);
    } else {
      header_click_sort(list, log);
    }
  }
  log.set_listener(nullptr);

  // Each list row's engines, found by its row id (its item value).
  std::unordered_map<int, const MergedRow*> row_of_id;
  for (const MergedRow& row : rows) row_of_id.emplace(row.id, &row);
  const auto sources_of = [&row_of_id](const ResultsList& shown) {
    RowSources sources;
    for (int r = 0; r < shown.row_count(); ++r) {
      std::vector<int> numbers;
      if (const auto row = row_of_id.find(shown.item_value(r)); row != row_of_id.end())
        for (const MergedSource& source : row->second->sources) numbers.push_back(source.engine);
      sources.push_back(std::move(numbers));
    }
    return sources;
  };
  const int code = write_rows(list, arguments, engines, out, err, sources_of);
  const bool none_set = std::all_of(outcome.engines.begin(), outcome.engines.end(),
                                    [](const EngineReport& report) { return report.skipped; });
  if (none_set)
    err << "trovix: no engine searched has a site address configured; set them in [sites] of "
        << user_services_path()
        << ", or on the window's \"站点设置\" page (see man trovix, SERVICES FILE)\n";
  if (code != 0) return code;
  return outcome.any_answered() ? 0 : 1;
}

int run_search(const SearchArguments& arguments, std::ostream& out, std::ostream& err,
               const EngineList& engines) {
  const std::string keyword = utf8_to_gbk(*arguments.keyword);
  if (keyword.empty() || gbk_to_utf8(keyword) != *arguments.keyword)
    return bad_arguments(err, "the keyword holds characters that GBK cannot represent");
  // The keyword box's placeholder is no keyword; say so before any log line.
  if (keyword == gbk(kKeywordPlaceholder)) return bad_arguments(err, "请先输入搜索内容！");

  std::optional<ServiceAddresses> services =
      load_command_services(arguments.services, err, engines);
  if (!services) return 2;
  if (arguments.parallel) services->parallel_requests = *arguments.parallel;

  MemoryResultsList list;
  SearchLog log;
  // Every piece of log text goes out as soon as it is appended.
  std::mutex err_mutex;
  std::size_t written = 0;
  std::uint64_t generation = log.generation();
  log.set_listener([&](bool) {
    std::lock_guard lock(err_mutex);
    if (log.generation() != generation) {
      generation = log.generation();
      written = 0;
    }
    const std::string text = log.text_from(written);
    written += text.size();
    err << lf_line_ends(gbk_to_utf8(text)) << std::flush;
  });

  if (!arguments.engine_numbers.empty())
    return run_merged_search(arguments, keyword, *services, list, log, out, err, err_mutex,
                             engines);

  SearchCommandResult result;
  SearchOutcome outcome;
  {
    SearchController controller(list, log, *services);
    SearchCommandUi ui;
    ui.keyword_box_text = keyword;
    ui.engine = arguments.engine;
    ui.hooks.keyword = [keyword] { return keyword; };
    // Read once the controller has joined the search's thread.
    ui.hooks.ended = [&outcome](const SearchOutcome& ending) { outcome = ending; };
    if (arguments.verbose) ui.hooks.request_observer = verbose_request_line(err, err_mutex);
    result = search_command(controller, list, log, ui);
    controller.wait();
  }
  // The header-click sort, once the engine ended; its log lines follow the engine's.
  // "--sort" alone is a click on any header as the window once took it: the
  // title, descending.
  if (result == SearchCommandResult::started && arguments.sort) {
    if (arguments.sort_by) {
      const ColumnClick& click = arguments.sort_column;
      column_click_sort(list, log, click.column, click.role, click.ascending);
    } else {
      header_click_sort(list, log);
    }
  }
  log.set_listener(nullptr);

  switch (result) {
    case SearchCommandResult::keyword_missing:
      err << "trovix: " << gbk_to_utf8(gbk("请先输入搜索内容！")) << "\n";
      return 2;
    case SearchCommandResult::no_engine:
      err << "trovix: engine " << engine_label(arguments, engines) << " could not start\n";
      return 1;
    case SearchCommandResult::started:
      break;
  }
  const int code = write_rows(list, arguments, engines, out, err, {});
  if (outcome.ending == SearchEnding::site_not_set) err << first_run_line(arguments) << "\n";
  return code;
}

}  // namespace

int run_search_command(int argc, char** argv, std::ostream& out, std::ostream& err,
                       const EngineList& engines) {
  SearchArguments arguments;
  if (const std::string problem = parse_search(argc, argv, arguments, engines); !problem.empty())
    return bad_arguments(err, problem);
  const LoadedEngines loaded = load_command_engines(engines, arguments.engines_folder, err);
  if (std::string problem = find_engine(arguments, loaded); !problem.empty())
    return bad_arguments(err, problem);
  if (std::string problem = sort_problem(arguments); !problem.empty())
    return bad_arguments(err, problem);
  if (std::string problem = filter_problem(arguments); !problem.empty())
    return bad_arguments(err, problem);
  return run_search(arguments, out, err, loaded.engines());
}

}  // namespace trovix
