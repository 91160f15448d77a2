/*
 * Builds the program's outside-address settings from built-in defaults, then overrides them from
 * an INI-style services file. The text is split at "\n" and each line goes through ServicesReader.
 * The reader strips a first-line byte-order mark, comments and blanks, classifies the line and
 * remembers its section. parse_service_addresses then routes each key to a numeric check, to a
 * [sites] mirror list, or to a string field found by field_of. Problems are collected as
 * ConfigProblem records instead of thrown, and a refused line leaves the earlier value in place.
 */
#include "sites/service_addresses.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string_view>

#include "sites/site_list.h"

namespace trovix {

// An empty HOME counts as unset and falls through to the password database entry for the real user
// id; "." is the last resort, so the result is never empty.
std::string home_folder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
    return entry->pw_dir;
  return ".";
}

namespace {

// Only a bare "~" or a leading "~/" is expanded; "~user/x" is returned unchanged. Example:
// "~/Trovix" with home "/home/a" gives "/home/a/Trovix", because substr(1) keeps the slash.
std::string expand_home(std::string value) {
  if (value == "~") return home_folder();
  if (value.starts_with("~/")) return home_folder() + value.substr(1);
  return value;
}

// Query values of the share page are percent-encoded UTF-8; the literals
// below are UTF-8 source text, so this only needs the byte-wise rule.
std::string percent_encode(std::string_view utf8) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : utf8) {
    // Cast to unsigned so that bytes from 0x80 up shift and mask as 0x80..0xFF instead of negative
    // values.
    const auto byte = static_cast<unsigned char>(c);
    // The unreserved set is letters, digits, "-", "_", "." and "~". Every other byte, including
    // each byte of a multi-byte UTF-8 character, becomes "%" plus two uppercase hex digits; a
    // space (0x20) gives "%20".
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' ||
                            byte == '.' || byte == '~';
    if (unreserved) {
      out += c;
    } else {
      out += '%';
      out += hex[byte >> 4];
      out += hex[byte & 0x0F];
    }
  }
  return out;
}

}  // namespace

// Returns a view into `text`, so the caller's buffer must outlive it. Text of nothing but blanks
// gives an empty view; " a \r" gives "a".
std::string_view trim_services_blanks(std::string_view text) {
  constexpr std::string_view blanks = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

namespace {

// The field named by a section and key, or nullptr when the pair is unknown.
std::string* field_of(ServiceAddresses& a, std::string_view section, std::string_view key) {
  if (section == "server") {
    struct Entry {
      std::string_view key;
      std::string ServiceAddresses::*field;
    };
    // A static table of pointers to members maps each [server] key to its field, so a new string
    // field needs one row here; the scan is linear and the first match wins.
    static constexpr Entry entries[] = {
        {"info_page", &ServiceAddresses::info_page},
        {"counter", &ServiceAddresses::counter},
        {"counter_id", &ServiceAddresses::counter_id},
        {"website", &ServiceAddresses::website},
        {"group_join", &ServiceAddresses::group_join},
        {"share_page", &ServiceAddresses::share_page},
        {"manual_download", &ServiceAddresses::manual_download},
        {"thunder_installer", &ServiceAddresses::thunder_installer},
        {"xuanfeng_installer", &ServiceAddresses::xuanfeng_installer},
        {"form_service", &ServiceAddresses::form_service},
        {"form_token", &ServiceAddresses::form_token},
        {"connectivity_check", &ServiceAddresses::connectivity_check},
        {"alipay_donation_code", &ServiceAddresses::alipay_donation_code},
        {"wechat_donation_code", &ServiceAddresses::wechat_donation_code},
        {"wechat_account_code", &ServiceAddresses::wechat_account_code},
    };
    for (const Entry& entry : entries)
      if (entry.key == key) return &(a.*entry.field);
    return nullptr;
  }
  // Each of these sections has exactly one string key. [network], [search] and [sites] are handled
  // by the caller before field_of is reached.
  if (section == "tls" && key == "ca_file") return &a.ca_file;
  if (section == "paths" && key == "default_folder") return &a.default_folder;
  if (section == "download_tools" && key == "names") return &a.download_tools;
  return nullptr;
}

}  // namespace

// At most two digits are taken, so the arithmetic cannot overflow; signs and inner blanks are
// refused. "07" gives 7, while "0" and "17" fall outside 1..kMaxParallelRequests (16).
std::optional<int> parallel_requests_value(std::string_view text) {
  if (text.empty() || text.size() > 2) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > kMaxParallelRequests) return std::nullopt;
  return value;
}

namespace {

// The sections the loader accepts; keys under any other section are skipped after a single warning
// on its header.
bool known_section(std::string_view section) {
  return section == "sites" || section == "server" || section == "tls" || section == "paths" ||
         section == "download_tools" || section == "network" || section == "search";
}

// A mirror list: the entries that are addresses are used, each once; every
// other entry is reported. A key without any address keeps its value.
void apply_site_list(std::string_view value, std::string_view key, const std::string& path,
                     int line_number, std::vector<std::string>& addresses,
                     std::vector<ConfigProblem>& problems) {
  SiteList list = parse_site_list(value);
  for (const std::string& entry : list.rejected)
    problems.push_back({path, line_number,
                        "\"" + entry + "\" in " + std::string(key) +
                            " is not an http:// or https:// address; it is left out"});
  // When no entry survives, the old list stays. An empty value gets "names no address"; a list of
  // only bad entries has already been reported entry by entry.
  if (list.addresses.empty()) {
    if (list.rejected.empty())
      problems.push_back({path, line_number, std::string(key) + " names no address"});
    return;
  }
  // The site's list is replaced whole rather than appended to, so a later line for the same key
  // wins.
  addresses = std::move(list.addresses);
}

// A ";" or "#" after a blank starts a comment that runs to the end of the
// line; one at the very start makes the whole line a comment. No address or
// value needs a blank before those signs, so "a#b" and "x;y" stay values.
std::string_view without_comment(std::string_view line) {
  if (!line.empty() && (line.front() == '#' || line.front() == ';')) return {};
  // The scan starts at 1 because position 0 was handled above. Example: "a = x ;c" is cut to "a =
  // x ", while "a = x;c" is kept whole.
  for (std::size_t i = 1; i < line.size(); ++i) {
    if ((line[i] == ';' || line[i] == '#') && (line[i - 1] == ' ' || line[i - 1] == '\t'))
      return line.substr(0, i);
  }
  return line;
}

// A whole number of seconds from 1 to a day; anything else is refused.
std::optional<int> seconds_value(std::string_view text) {
  // 86400 has five digits, so the length check allows five and the range check refuses
  // 86401..99999; five digits cannot overflow int.
  constexpr int kMaxSeconds = 24 * 60 * 60;
  if (text.empty() || text.size() > 5) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > kMaxSeconds) return std::nullopt;
  return value;
}

}  // namespace

std::string_view services_line_text(std::string_view line) {
  // Trimmed first so that a comment sign after leading blanks counts as at the start, then trimmed
  // again to drop the blanks left before a cut comment.
  return trim_services_blanks(without_comment(trim_services_blanks(line)));
}

ServicesLine ServicesReader::read(std::string_view line) {
  // The mark is looked for only on the first line this reader ever sees; first_ turns false after
  // any line, even an empty one.
  if (first_ && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);  // a byte-order mark
  first_ = false;
  ServicesLine out;
  out.text = services_line_text(line);
  if (out.text.empty()) return out;
  if (out.text.front() == '[') {
    // A lone "[" or a header not ending in "]" clears the section, so keys below belong to none
    // until the next good header.
    if (out.text.size() < 2 || out.text.back() != ']') {
      out.kind = ServicesLineKind::broken_section;
      section_.clear();
      return out;
    }
    out.kind = ServicesLineKind::section;
    // The name is trimmed inside the brackets, so "[ sites ]" is "sites"; "[]" gives an empty name
    // and thus no section.
    out.name = trim_services_blanks(out.text.substr(1, out.text.size() - 2));
    section_ = std::string(out.name);
    return out;
  }
  // The first "=" splits key from value, so a value may itself contain "="; an empty key is still
  // classed as a key.
  const auto equals = out.text.find('=');
  if (equals == std::string_view::npos) {
    // A no_equals line keeps the current section; only header lines change it.
    out.kind = ServicesLineKind::no_equals;
    return out;
  }
  out.kind = ServicesLineKind::key;
  out.name = trim_services_blanks(out.text.substr(0, equals));
  out.value = trim_services_blanks(out.text.substr(equals + 1));
  return out;
}

// Returns a copy of the list, empty for an unknown key; the map's transparent comparator allows
// lookup by string_view without building a string.
std::vector<std::string> ServiceAddresses::site_addresses(std::string_view key) const {
  const auto at = sites.find(key);
  return at == sites.end() ? std::vector<std::string>() : at->second;
}

std::vector<std::string> addresses_of(const ServiceAddresses& addresses, const SiteDefault& site) {
  std::vector<std::string> sites = addresses.site_addresses(site.key);
  // A key that is present but holds an empty list also falls back to the built-in addresses: the
  // primary first, then `more` in order.
  if (sites.empty()) {
    sites.push_back(site.address);
    sites.insert(sites.end(), site.more.begin(), site.more.end());
  }
  return sites;
}

ServiceAddresses default_service_addresses(const std::vector<SiteDefault>& sites) {
  // The real sites are not ours to name: every default of the program's own
  // lies under the reserved ".invalid" domain and only the fixed paths are
  // real. A services file points them somewhere that answers. (A defined
  // engine's sites are its definition's, and real.)
  ServiceAddresses a;
  // `a.sites` is still empty here, so addresses_of yields the built-in addresses. Entering every
  // key is what later makes it a known [sites] key for the loader.
  for (const SiteDefault& site : sites) a.sites[site.key] = addresses_of(a, site);
  a.info_page = "http://trovix.invalid/qnvt/qnvt.html";
  a.counter = "http://counter.invalid/count1/count.asp";
  a.counter_id = "1000001";
  a.website = "http://trovix.invalid/";
  a.group_join =
      "http://group.invalid/wpa/qunwpa?idkey="
      "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  // Each query value is encoded on its own, so "&", "?", "/" and non-ASCII text inside it cannot
  // be mistaken for the query's own separators.
  a.share_page = "http://share.invalid/cgi-bin/qzshare/cgi_qzshare_onekey?url=" +
                 percent_encode("http://trovix.invalid/forum") +
                 "&title=" + percent_encode("Trovix 全网资源搜索") +
                 "&pics=" + percent_encode("http://trovix.invalid/share.png") +
                 "&summary=" + percent_encode("6个搜索引擎，资源更多，搜索更深，软件永久免费！");
  a.manual_download = "http://trovix.invalid/download.html";
  a.thunder_installer = "http://thunder.invalid/thunder7/Thunder_dl_7.9.44.5056.exe";
  a.xuanfeng_installer = "http://xuanfeng.invalid/invc/cyclone/QQDownload_Setup_48_773_400.exe";
  a.form_service = "https://form.invalid";
  a.form_token = "0123456789abcdefghijklmnopqrstuv";
  // The one real default: the connectivity check must reach the outside world
  // to tell whether there is one. Windows' own network probe answers a tiny
  // text, quickly and worldwide (mainland China included).
  a.connectivity_check = "http://www.msftconnecttest.com/connecttest.txt";
  a.default_folder = expand_home("~/Trovix");
  // The magnet handlers Linux users run.
  a.download_tools =
      "qbittorrent, transmission-gtk, transmission-qt, deluge, deluge-gtk, ktorrent, aria2c";
  return a;
}

std::vector<ConfigProblem> load_service_addresses(const std::string& path, ServiceAddresses& into) {
  std::error_code error;
  std::ifstream file;
  // is_regular_file is false for directories and missing paths, which leaves the stream closed and
  // yields one line-0 problem. The error_code overload keeps filesystem errors from throwing.
  if (std::filesystem::is_regular_file(path, error)) file.open(path, std::ios::binary);
  if (!file.is_open()) return {{path, 0, "cannot be read"}};
  std::stringstream buffer;
  // Read whole and in binary mode, so "\r" stays in the text and is later trimmed as a blank by
  // the reader.
  buffer << file.rdbuf();
  // bad() catches a failure partway through the read; `into` is still untouched at that point.
  if (file.bad()) return {{path, 0, "cannot be read"}};
  return parse_service_addresses(buffer.str(), path, into);
}

std::vector<ConfigProblem> parse_service_addresses(std::string_view text, const std::string& path,
                                                   ServiceAddresses& into) {
  std::vector<ConfigProblem> problems;
  ServicesReader reader;
  bool section_known = false;
  int line_number = 0;
  std::size_t begin = 0;
  // A final line without "\n" is still read. A text ending in "\n" produces no extra empty line,
  // since the loop stops once begin reaches the size.
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    const ServicesLine line = reader.read(text.substr(begin, end - begin));
    begin = end + 1;
    // Numbers start at 1 and count blank and comment lines too, so they match an editor's
    // numbering.
    ++line_number;

    // Taken after reader.read, so a header line already sees its own new section.
    const std::string& section = reader.section();
    switch (line.kind) {
      case ServicesLineKind::blank:
        continue;
      case ServicesLineKind::broken_section:
        problems.push_back({path, line_number, "section header without \"]\""});
        // Keys below a broken header fall into the empty-section case and are each reported as
        // outside a section instead of being applied.
        section_known = false;
        continue;
      case ServicesLineKind::section:
        section_known = known_section(section);
        // The keys below an unknown section are skipped without further noise.
        if (!section_known)
          problems.push_back({path, line_number, "unknown section [" + section + "]"});
        continue;
      case ServicesLineKind::no_equals:
        problems.push_back({path, line_number, "line without \"=\""});
        continue;
      case ServicesLineKind::key:
        break;
    }
    const std::string_view key = line.name;
    const std::string_view value = line.value;
    // Keys before any header, after a broken one or under "[]" are reported one by one; keys under
    // an unknown section are dropped silently by the next check.
    if (section.empty()) {
      problems.push_back({path, line_number, "key \"" + std::string(key) + "\" outside a section"});
      continue;
    }
    if (!section_known) continue;
    // The two numeric keys are handled before field_of, which only knows string fields; a refused
    // value keeps the previous number.
    if (section == "network" && key == "timeout_seconds") {
      if (const std::optional<int> seconds = seconds_value(value))
        into.timeout_seconds = *seconds;
      else
        problems.push_back({path, line_number,
                            "timeout_seconds must be a whole number of seconds from 1 to 86400"});
      continue;
    }
    if (section == "search" && key == "parallel_requests") {
      if (const std::optional<int> number = parallel_requests_value(value)) {
        into.parallel_requests = *number;
      } else {
        problems.push_back({path, line_number,
                            "parallel_requests must be a whole number from 1 to " +
                                std::to_string(kMaxParallelRequests)});
      }
      continue;
    }
    // Only keys entered by default_service_addresses are known, so the run's site list fixes which
    // [sites] keys a file may set.
    if (section == "sites") {
      const auto site = into.sites.find(key);
      if (site == into.sites.end())
        problems.push_back(
            {path, line_number, "unknown key \"" + std::string(key) + "\" in [sites]"});
      else
        apply_site_list(value, key, path, line_number, site->second, problems);
      continue;
    }
    // Every other key goes through field_of; an empty value is stored as it is and so clears the
    // field.
    std::string* field = field_of(into, section, key);
    if (field == nullptr) {
      problems.push_back(
          {path, line_number, "unknown key \"" + std::string(key) + "\" in [" + section + "]"});
      continue;
    }
    *field = (field == &into.default_folder || field == &into.ca_file)
                 ? expand_home(std::string(value))
                 : std::string(value);
  }
  return problems;
}

std::string describe(const ConfigProblem& problem) {
  // A line of 0 or less stands for the whole file, so no number is printed.
  if (problem.line <= 0) return problem.file + ": " + problem.message;
  return problem.file + ":" + std::to_string(problem.line) + ": " + problem.message;
}

// An unset or empty variable also falls back, since config[0] must be '/'. Example:
// XDG_CONFIG_HOME=/c gives "/c/trovix/services.ini".
std::string user_services_path() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // Relative values are to be ignored, as the base-directory rules say.
  const std::string base =
      (config != nullptr && config[0] == '/') ? std::string(config) : home_folder() + "/.config";
  return base + "/trovix/services.ini";
}

}  // namespace trovix
