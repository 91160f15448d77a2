/*
 * Dispatches the command line on its first word after the program name: --version, --help or -h,
 * or one of the search, magnet, sites and engines commands. Each command reads argv from index 2
 * itself and returns its own exit code. Any other first word is read as the window's arguments, so
 * an empty answer means the window should open, and a problem becomes exit code 2 through
 * bad_arguments. The help is kUsage followed by an engine list built from the EngineList passed
 * in, so a test that brings its own list sees its own engines numbered.
 */
#include "cli/cli.h"

#include <iostream>
#include <string>
#include <string_view>

#include "cli/engines_command.h"
#include "cli/magnet_command.h"
#include "cli/options.h"
#include "cli/search_command.h"
#include "cli/sites_command.h"
#include "search/engine_list.h"

namespace trovix {

namespace {

// The fixed part of the --help answer. The per-run engine numbers are not in it; engine_help
// supplies them and is printed right after it.
constexpr std::string_view kUsage =
    "Usage:\n"
    "  trovix [--services FILE] [--engines DIR]   open the window\n"
    "  trovix search --engine N|NAME [--services FILE] [--engines DIR]\n"
    "                [--sort [COLUMN[:asc|desc]]]\n"
    "                [--parallel N] [--verbose]\n"
    "                [--format tsv|csv|json|txt|xls] [--output FILE]\n"
    "                [--filter WORDS] [--min-size SIZE] [--max-size SIZE] [--valid-only]\n"
    "                [--unique] KEYWORD\n"
    "  trovix search --engine all|N,N,... [--no-group] [the options above] KEYWORD\n"
    "  trovix magnet [--services FILE] URL\n"
    "  trovix sites [--services FILE] [--engines DIR] [--format table|json]\n"
    "  trovix engines [--engines DIR]\n"
    "  trovix engines check FILE [--page SAVED.html [--keyword K]]\n"
    "  trovix --version\n"
    "  trovix --help\n"
    "\n"
    "search runs one engine without a window: rows go to standard output (a header\n"
    "line with the column titles, then one line per row), log lines to standard\n"
    "error. FILE is an INI file of service addresses. --parallel N (1 to 16) is how\n"
    "many requests the search may have in flight at once, overriding the file's\n"
    "[search] parallel_requests (default 4); the rows are the same whatever N.\n"
    "KEYWORD is UTF-8.\n"
    "Exit status: 0 the search ran, 1 the engine could not start, 2 bad arguments.\n"
    "\n"
    "--engine all (or a list such as 1,3,4) searches those engines at once, each\n"
    "with its own pages, failover and --parallel limit, and writes one row per\n"
    "resource: the same info-hash (hex or base32, any case) or the same share\n"
    "address is one row, with the columns ID, 标题, 收录时间, 文件大小, 热度, 链接,\n"
    "状态 and 来源 (the engines that listed it; json adds \"sources\": [1, 3]).\n"
    "种子引擎3's hits are read from their detail pages to join their rows; one that\n"
    "cannot be read stands alone with its detail page. Engines without a site are\n"
    "skipped in one line; each engine's outcome and a summary go to standard error.\n"
    "--no-group writes every hit on its own row, 来源 naming its engine. Exit\n"
    "status 0 when at least one engine answered, 1 when none did.\n"
    "\n"
    "--sort alone applies the header-click sort (by title, descending) once the\n"
    "engine ended. --sort COLUMN sorts as a click on that column's header does:\n"
    "COLUMN is a header text of the engine or one of id, title, date, size,\n"
    "popularity, sources, magnet, detail, share, state; dates, sizes and numbers\n"
    "as such, rows whose cell cannot be read last; :asc or :desc gives the way\n"
    "(desc when left out). A keyword that names a column goes after \"--\".\n"
    "--format txt and xls write the window's text and table exports (GBK).\n"
    "--output FILE writes to FILE as named instead of standard output (exit 1 when\n"
    "it cannot be written; an older FILE then stays as it was).\n"
    "The filter options write only the rows the window's secondary page would\n"
    "show (after --sort; the count goes to standard error): --filter WORDS keeps\n"
    "rows whose title holds every word (blank-separated, letters in any case; a\n"
    "\"quoted phrase\" is one word; -WORD drops rows that hold WORD); --min-size and\n"
    "--max-size bound a torrent engine's file size (700MB, 1.5 GB, 0.98G: B, KB,\n"
    "MB, GB, TB in any case; a row without a readable size is dropped);\n"
    "--valid-only keeps a cloud-disk engine's rows whose state is 有效; --unique\n"
    "drops a row whose magnet link's info-hash or share address an earlier row\n"
    "has.\n"
    "magnet fetches a detail page of 种子引擎3 and prints its magnet link; when the\n"
    "page cannot be fetched or has no magnet panel it prints 链接提取失败请重试！\n"
    "on standard error and exits 1.\n"
    "sites checks every configured address of the six engines and the information\n"
    "page, several at once, each within the time-out: ok (the engine's markers are\n"
    "there), changed (it answers without them: parked or redesigned) or unreachable\n"
    "(with the error), and the time taken. Exit status 0 when every engine has an\n"
    "ok address, 1 otherwise. A [sites] key may list several addresses separated by\n"
    "blanks: a search uses the first that answers (see man trovix, SERVICES FILE).\n"
    "--verbose also writes one line per request to standard error: method,\n"
    "address, status or error text, milliseconds.\n"
    "\n"
    "Engine definitions: a search site can also be a TOML file (see man trovix,\n"
    "ENGINE DEFINITIONS). They are read from ~/.config/trovix/engines/*.toml\n"
    "($XDG_CONFIG_HOME) and from --engines DIR, and searched with --engine NAME;\n"
    "[sites] NAME = … overrides a definition's addresses. A definition with a\n"
    "problem is not offered. engines lists every engine (a definition not offered\n"
    "with its problems; exit 1 when there is one); engines check FILE reports\n"
    "every problem of one file as FILE:LINE: message (exit 0 none, 1 some);\n"
    "--page SAVED.html also prints the rows the definition reads from a saved\n"
    "result page (--keyword K: the keyword it was saved for).\n";

// The offered engines in their order, then the built-in test engine.
std::string engine_help(const EngineList& engines) {
  // Starts with a blank line so the engine list stands apart from the last paragraph of kUsage.
  std::string help = "\nEngines:\n";
  // Only offered engines are listed, each under the number number_of gives it, which is the N that
  // --engine N takes. The kind only picks the trailing description.
  for (const EngineRow* engine : engines.offered()) {
    help +=
        "  " + std::to_string(engines.number_of(engine)) + "  " + std::string(engine->caption) +
        (engine->kind == EngineKind::torrent ? "  torrent index\n" : "  cloud-disk share index\n");
  }
  // Engine 0 and NAME are appended after the loop whatever the list holds, so they show even when
  // no engine is offered.
  return help +
         "  0  the built-in test engine (no network; digits in the keyword set a\n"
         "     per-page delay in milliseconds)\n"
         "  NAME  a defined engine (trovix engines lists them)\n";
}

}  // namespace

// Writes to the process's standard streams and takes the other overload's default engine list.
std::optional<int> run_command_line(int argc, char** argv) {
  return run_command_line(argc, argv, std::cout, std::cerr);
}

std::optional<int> run_command_line(int argc, char** argv, std::ostream& out, std::ostream& err,
                                    const EngineList& engines) {
  // A bare "trovix" is the window, with nothing to check.
  if (argc <= 1) return std::nullopt;
  // Safe to read because argc is at least 2 here.
  const std::string_view command = argv[1];
  if (command == "--version") {
    // --version must stand alone: "trovix --version x" is exit 2, not a version.
    if (argc != 2) return bad_arguments(err, "--version takes no arguments");
    out << TROVIX_VERSION << "\n";
    return 0;
  }
  // Unlike --version, --help and -h ignore any words after them.
  if (command == "--help" || command == "-h") {
    out << kUsage << engine_help(engines);
    return 0;
  }
  // Each command gets the whole argv and skips its own name; its exit code is passed on unchanged.
  if (command == "search") return run_search_command(argc, argv, out, err, engines);
  if (command == "magnet") return run_magnet_command(argc, argv, out, err, engines);
  if (command == "sites") return run_sites_command(argc, argv, out, err, engines);
  if (command == "engines") return run_engines_command(argc, argv, out, err, engines);
  // The window takes nothing but a services file.
  const WindowArguments window = read_window_arguments(argc, argv);
  // The first word here is neither a command nor --version or --help. Only --services and
  // --engines pass, so "trovix foo" gives 'unknown command "foo"' and exit 2.
  if (!window.problem.empty()) return bad_arguments(err, window.problem);
  // Arguments the window accepts still give an empty answer; the values read here are dropped, and
  // only whether they are acceptable is decided.
  return std::nullopt;
}

}  // namespace trovix
