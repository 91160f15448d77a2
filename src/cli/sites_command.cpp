/*
 * Checks every configured site address and reports which engines can be reached. It reads
 * `--services`, `--engines` and `--format` from the arguments and loads the engines and their
 * service addresses. Then it builds one check target for each engine site plus the info page, and
 * runs the checks in parallel. It prints either an aligned table or a JSON object. The exit status
 * depends on whether every engine has a reachable address; bad arguments and unloadable services
 * both give 2.
 */
#include "cli/sites_command.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "cli/options.h"
#include "search/engine_sites.h"
#include "server/info_page.h"
#include "sites/site_check.h"
#include "web/codec.h"
#include "web/web_request.h"

namespace trovix {

namespace {

// More checks than this at once gain nothing and only crowd the sockets.
constexpr int kParallelChecks = 32;

// The info page goes through the same probing routine as the engine sites, but
// `info_page_recognised` decides whether the page it gets counts as the info page.
SiteProbe probe_info_page(const std::string& address, int timeout_seconds) {
  return probe_page(address, timeout_seconds, info_page_recognised);
}

void write_table(const std::vector<SiteReport>& reports, std::ostream& out) {
  // The widths start at the header lengths ("SITE" is 4 characters, "ADDRESS" is 7), so a column
  // is never narrower than its header.
  std::size_t name_width = 4;
  std::size_t address_width = 7;
  for (const SiteReport& r : reports) {
    name_width = std::max(name_width, r.name.size());
    address_width = std::max(address_width, r.address.size());
  }
  auto pad = [](std::string text, std::size_t width) {
    // Padding only ever adds spaces. "abc" at width 5 becomes "abc  ", but a 10-character time at
    // width 8 stays 10 characters and pushes the DETAIL column right on that row.
    text.resize(std::max(text.size(), width), ' ');
    return text;
  };
  out << pad("SITE", name_width) << "  " << pad("ADDRESS", address_width) << "  "
      << pad("STATE", 11) << "  " << pad("TIME", 8) << "  DETAIL\n";
  for (const SiteReport& r : reports) {
    // Details arrive in GBK and are converted to UTF-8 before printing, as the JSON writer also
    // does.
    out << pad(r.name, name_width) << "  " << pad(r.address, address_width) << "  "
        << pad(site_state_name(r.probe.state), 11) << "  "
        << pad(std::to_string(r.elapsed.count()) + " ms", 8) << "  " << gbk_to_utf8(r.probe.detail)
        << "\n";
  }
}

void write_json(const std::vector<SiteReport>& reports, bool all_ok, std::ostream& out) {
  out << "{\n  \"sites\": [";
  for (std::size_t i = 0; i < reports.size(); ++i) {
    const SiteReport& r = reports[i];
    // A comma goes before every element except the first, so the array never has a trailing comma.
    out << (i == 0 ? "\n" : ",\n") << "    {\"site\": " << json_string(r.name)
        << ", \"address\": " << json_string(r.address)
        << ", \"state\": " << json_string(site_state_name(r.probe.state))
        << ", \"milliseconds\": " << r.elapsed.count()
        << ", \"detail\": " << json_string(gbk_to_utf8(r.probe.detail)) << "}";
  }
  // An empty report list closes the bracket on the same line, giving `"sites": [],`.
  out << (reports.empty() ? "],\n" : "\n  ],\n")
      << "  \"every_engine_ok\": " << (all_ok ? "true" : "false") << "\n}\n";
}

}  // namespace

int run_sites_command(int argc, char** argv, std::ostream& out, std::ostream& err,
                      const EngineList& engines) {
  std::optional<std::string> services_file;
  std::optional<std::string> engines_folder;
  bool json = false;
  // Reading starts at index 2, past the program name and "sites".
  ArgumentReader reader(argc, argv, 2);
  while (!reader.at_end()) {
    const Argument arg = reader.next();
    std::string problem;
    if (arg.kind == Argument::Kind::option && arg.name == "--services") {
      problem =
          read_services_option(reader, arg, MissingServicesFile::needs_a_value, services_file);
    } else if (arg.kind == Argument::Kind::option && arg.name == "--engines") {
      problem = read_engines_option(reader, arg, engines_folder);
    } else if (arg.kind == Argument::Kind::option && arg.name == "--format") {
      const std::optional<std::string_view> value = reader.value(arg);
      // A missing value fails at once. An unknown value is only recorded in `problem` and is
      // reported at the check below, before `json` is ever used.
      if (!value) return bad_arguments(err, "--format needs a value");
      if (*value != "json" && *value != "table")
        problem = "unknown format \"" + std::string(*value) + "\" (table or json)";
      // When `--format` is given more than once, the last one wins.
      json = *value == "json";
    } else {
      problem = "unexpected argument \"" + std::string(arg.spelled) + "\"";
    }
    if (!problem.empty()) return bad_arguments(err, problem);
  }

  const LoadedEngines loaded = load_command_engines(engines, engines_folder, err);
  const std::optional<ServiceAddresses> services =
      load_command_services(services_file, err, loaded.engines());
  // Services that cannot be loaded end the command with 2, the same status as bad arguments.
  if (!services) return 2;
  std::vector<SiteTarget> targets = engine_site_targets(loaded.engines(), *services);
  // The info page is appended after the engine targets, so its row comes last in either output
  // format.
  targets.push_back({"info_page", SiteKind::info_page, services->info_page, probe_info_page});
  const std::vector<SiteReport> reports =
      check_sites(targets, kParallelChecks, services->timeout_seconds);
  const bool all_ok = every_engine_reachable(loaded.engines(), reports);
  if (json)
    write_json(reports, all_ok, out);
  else
    write_table(reports, out);
  // The status comes from the engine reachability check alone, whichever format was printed.
  return all_ok ? 0 : 1;
}

}  // namespace trovix
