#include "cli/search_command.h"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "cli/options.h"
#include "cli/output_formats.h"
#include "results/list_sort.h"
#include "results/result_filter.h"
#include "search/all_engines_search.h"
#include "search/engine_list.h"
#include "search/results_list.h"
#include "search/search_controller.h"
#include "search/search_log.h"
#include "web/codec.h"
#include "web/text_ops.h"
#include "web/web_request.h"

namespace trovix {

namespace {

struct SearchArguments {
  const EngineRow* engine = nullptr;
  int engine_number = -1;  // as --engine named it
  std::optional<std::string> services;
  OutputFormat format = OutputFormat::tsv;
  std::optional<std::string> keyword;
  bool sort = false;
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
std::string take_value(std::string_view name, std::string_view value, SearchArguments& parsed,
                       const EngineList& engines) {
  if (name == "--engine" && (value == "all" || value.find(',') != std::string_view::npos)) {
    parsed.engine = nullptr;  // the last --engine counts
    parsed.engine_numbers = parse_engine_numbers(value, engines);
    if (parsed.engine_numbers.empty())
      return "unknown engines \"" + std::string(value) + "\" (all, or numbers from 1 to " +
             std::to_string(engines.offered().size()) + " separated by commas, each once)";
  } else if (name == "--engine") {
    int number = -1;
    const bool digits = !value.empty() && value.size() <= 3 &&
                        value.find_first_not_of("0123456789") == std::string_view::npos &&
                        (value.size() == 1 || value[0] != '0');
    if (digits) std::from_chars(value.data(), value.data() + value.size(), number);
    parsed.engine = engines.by_number(number);
    if (parsed.engine == nullptr || parsed.engine->entry == nullptr)
      return "unknown engine \"" + std::string(value) + "\" (engines are 0 to " +
             std::to_string(engines.offered().size()) + ")";
    parsed.engine_number = number;
    parsed.engine_numbers.clear();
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
  const std::string which = "engine " + std::to_string(parsed.engine_number);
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
      if (arg.attached) return "--sort takes no value";
      parsed.sort = true;
    } else if (name == "--services") {
      problem =
          read_services_option(reader, arg, MissingServicesFile::needs_a_value, parsed.services);
    } else if (name == "--valid-only" || name == "--unique") {
      if (arg.attached) return std::string(name) + " takes no value";
      (name == "--unique" ? parsed.filter.unique : parsed.filter.valid_only) = true;
    } else if (name == "--engine" || name == "--format" || name == "--parallel" ||
               name == "--output" || name == "--filter" || name == "--min-size" ||
               name == "--max-size") {
      const std::optional<std::string_view> value = reader.value(arg);
      if (!value) return std::string(name) + " needs a value";
      problem = take_value(name, *value, parsed, engines);
    } else {
      return "unknown option " + std::string(name);
    }
    if (!problem.empty()) return problem;
  }
  if (parsed.engine == nullptr && parsed.engine_numbers.empty()) return "search needs --engine N";
  if (parsed.no_group && parsed.engine_numbers.empty())
    return "--no-group needs --engine all or a list of engines";
  if (!parsed.keyword) return "search needs a keyword";
  if (parsed.keyword->empty()) return "the keyword is empty";
  if (!valid_utf8(*parsed.keyword)) return "the keyword is not valid UTF-8";
  if (has_control_characters(*parsed.keyword)) return "the keyword holds control characters";
  return filter_problem(parsed);
}

// A new user's search finds nothing until the engine points at a real site;
// say where that is set instead of leaving an empty list unexplained.
std::string first_run_line(const SearchArguments& arguments) {
  return "trovix: engine " + std::to_string(arguments.engine_number) +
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
  if (arguments.sort) header_click_sort(list, log);
  log.set_listener(nullptr);

  // Each list row's engines, found by its row id (its item value).
  const auto sources_of = [&rows](const ResultsList& shown) {
    RowSources sources;
    for (int r = 0; r < shown.row_count(); ++r) {
      const int id = shown.item_value(r);
      const auto row = std::find_if(rows.begin(), rows.end(),
                                    [id](const MergedRow& merged) { return merged.id == id; });
      std::vector<int> numbers;
      if (row != rows.end())
        for (const MergedSource& source : row->sources) numbers.push_back(source.engine);
      sources.push_back(std::move(numbers));
    }
    return sources;
  };
  const CompiledFilter filter = read_filter(arguments.filter);
  int code = 0;
  if (filter.active()) {
    MemoryResultsList shown;
    list.run_atomically([&](ResultsList& all) {
      copy_rows(all, shown_rows(all, filter, filter_columns_of(all, engines)), shown);
    });
    err << "trovix: the filter shows " << shown.row_count() << " of " << list.row_count()
        << " rows\n";
    const RowSources sources = sources_of(shown);
    code = write_search_output(shown, arguments.format, arguments.output, out, err, &sources);
  } else {
    const RowSources sources = sources_of(list);
    code = write_search_output(list, arguments.format, arguments.output, out, err, &sources);
  }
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
  if (result == SearchCommandResult::started && arguments.sort) header_click_sort(list, log);
  log.set_listener(nullptr);

  switch (result) {
    case SearchCommandResult::keyword_missing:
      err << "trovix: " << gbk_to_utf8(gbk("请先输入搜索内容！")) << "\n";
      return 2;
    case SearchCommandResult::no_engine:
      err << "trovix: engine " << arguments.engine_number << " could not start\n";
      return 1;
    case SearchCommandResult::started:
      break;
  }
  const CompiledFilter filter = read_filter(arguments.filter);
  int code = 0;
  if (filter.active()) {
    MemoryResultsList shown;
    list.run_atomically([&](ResultsList& all) {
      copy_rows(all, shown_rows(all, filter, filter_columns_of(all, engines)), shown);
    });
    err << "trovix: the filter shows " << shown.row_count() << " of " << list.row_count()
        << " rows\n";
    code = write_search_output(shown, arguments.format, arguments.output, out, err);
  } else {
    code = write_search_output(list, arguments.format, arguments.output, out, err);
  }
  if (outcome.ending == SearchEnding::site_not_set) err << first_run_line(arguments) << "\n";
  return code;
}

}  // namespace

int run_search_command(int argc, char** argv, std::ostream& out, std::ostream& err,
                       const EngineList& engines) {
  SearchArguments arguments;
  if (const std::string problem = parse_search(argc, argv, arguments, engines); !problem.empty())
    return bad_arguments(err, problem);
  return run_search(arguments, out, err, engines);
}

}  // namespace trovix
