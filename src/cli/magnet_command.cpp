/*
 * Runs "trovix magnet": it accepts only --services and a single URL, then loads the services,
 * which also applies their network settings. It fetches the magnet link from the detail page
 * through the engine detail_page_engine picks. The URL is converted from UTF-8 to GBK before the
 * fetch, and both the link and the failure text are converted back to UTF-8 for output.
 */
#include "cli/magnet_command.h"

#include <optional>
#include <string>

#include "cli/options.h"
#include "results/link_column.h"
#include "results/magnet_link.h"
#include "web/codec.h"

namespace trovix {

int run_magnet_command(int argc, char** argv, std::ostream& out, std::ostream& err,
                       const EngineList& engines) {
  std::optional<std::string> services_file;
  std::optional<std::string> url;
  ArgumentReader reader(argc, argv, 2);
  while (!reader.at_end()) {
    const Argument arg = reader.next();
    if (arg.kind == Argument::Kind::end_of_options) continue;
    if (arg.kind == Argument::Kind::word) {
      if (url) return bad_arguments(err, "more than one URL");
      url = std::string(arg.spelled);
      continue;
    }
    if (arg.name != "--services")
      return bad_arguments(err, "unknown option " + std::string(arg.spelled));
    const std::string problem =
        read_services_option(reader, arg, MissingServicesFile::needs_a_file_name, services_file);
    if (!problem.empty()) return bad_arguments(err, problem);
  }
  if (!url || url->empty()) return bad_arguments(err, "magnet needs the URL of a detail page");

  // load_command_services has already written the message to err, so only the code is returned.
  if (!load_command_services(services_file, err, engines)) return 2;
  // The detail pages are those of the engine whose rows list them.
  const EngineRow* engine = detail_page_engine(engines);
  // With no such engine, the link stays empty and the run ends as a failed fetch.
  const std::string link =
      engine == nullptr ? std::string() : fetch_magnet_link(utf8_to_gbk(*url), *engine);
  if (link.empty()) {
    err << gbk_to_utf8(magnet_failure_text()) << "\n";
    return 1;
  }
  out << gbk_to_utf8(link) << "\n";
  out.flush();
  return 0;
}

}  // namespace trovix
