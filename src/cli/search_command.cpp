#include "cli/search_command.h"

#include <charconv>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "cli/options.h"
#include "cli/output_formats.h"
#include "results/list_sort.h"
#include "results/result_filter.h"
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
  std::string engine_text;  // as --engine named it: a number, or a defined engine's name
  std::optional<std::string> services;
  std::optional<std::string> engines_folder;  // --engines DIR
  OutputFormat format = OutputFormat::tsv;
  std::optional<std::string> keyword;
  bool sort = false;
  std::optional<std::string> output;
  bool verbose = false;
  std::optional<int> parallel;
  FilterInput filter;  // as typed (UTF-8), read as the window reads its boxes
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
    parsed.engine_text = std::string(value);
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
std::string parse_search(int argc, char** argv, SearchArguments& parsed) {
  ArgumentReader reader(argc, argv, 2);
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
    } else if (name == "--sort") {
      if (arg.attached) return "--sort takes no value";
      parsed.sort = true;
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
  if (!parsed.keyword) return "search needs a keyword";
  if (parsed.keyword->empty()) return "the keyword is empty";
  if (!valid_utf8(*parsed.keyword)) return "the keyword is not valid UTF-8";
  if (has_control_characters(*parsed.keyword)) return "the keyword holds control characters";
  return {};
}

// The engine --engine names: a number (the built-in engines' 1, 2, …, and 0
// the test engine) or a defined engine's name. Gives the problem, empty when
// found.
std::string find_engine(SearchArguments& parsed, const LoadedEngines& loaded) {
  const EngineList& engines = loaded.engines();
  const std::string_view value = parsed.engine_text;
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
      err << "trovix: engine " << engine_label(arguments, engines) << " could not start\n";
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
  if (const std::string problem = parse_search(argc, argv, arguments); !problem.empty())
    return bad_arguments(err, problem);
  const LoadedEngines loaded = load_command_engines(engines, arguments.engines_folder, err);
  if (std::string problem = find_engine(arguments, loaded); !problem.empty())
    return bad_arguments(err, problem);
  if (std::string problem = filter_problem(arguments); !problem.empty())
    return bad_arguments(err, problem);
  return run_search(arguments, out, err, loaded.engines());
}

}  // namespace trovix
