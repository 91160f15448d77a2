// Every outside address the program uses, with built-in defaults; a user (and
// every test and the demo) can override any of them with an INI file.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trovix {

inline constexpr int kDefaultParallelRequests = 4;
inline constexpr int kMaxParallelRequests = 16;

// A site that [sites] may name: its key ("engine1", …) and built-in address.
struct SiteDefault {
  std::string key;
  std::string address;
  std::vector<std::string> more{};  // further built-in addresses, tried after `address`
};

// Whose address a site list or a site check holds: a site of [sites] (an
// engine's) or the program server's information page.
enum class SiteKind { engine, info_page };

struct ServiceAddresses {
  // [sites], one entry per site the run knows, by its key (each engine's
  // services key): its addresses in the order they are tried, the first one
  // first, written exactly as the engine joins paths to them ("engine5 = A B
  // C" gives A, B, C). Until a file names others, the site's built-in
  // address alone. A key that is not here is unknown to the file's reader.
  std::map<std::string, std::vector<std::string>, std::less<>> sites;
  // [server]
  std::string info_page;
  std::string counter;     // the counter page: host + "/count1/count.asp"
  std::string counter_id;  // the program's counter number, the page's "id" query value
  std::string website;
  std::string group_join;
  std::string share_page;
  std::string manual_download;
  std::string thunder_installer;
  std::string xuanfeng_installer;
  std::string form_service;  // scheme and host; the form's paths follow it
  std::string form_token;
  std::string connectivity_check;
  // What the QR codes of the donation window and the About page lead to; each
  // picture says in words that its address is not set while it is empty.
  std::string alipay_donation_code;
  std::string wechat_donation_code;
  std::string wechat_account_code;  // the public account the About page promotes
  // [tls]
  std::string ca_file;
  // [paths]
  std::string default_folder;  // "~/" at the start of a value means $HOME
  // [download_tools] names: the programs besides "Thunder.exe" whose running
  // process closes the download-tool tip window, separated by commas.
  std::string download_tools;
  // [network] the time-out of each phase of every request, in seconds
  int timeout_seconds = kDefaultTimeoutSeconds;

  static constexpr int kDefaultTimeoutSeconds = 30;
  // [search] requests one search may have in flight at once (1: one after
  // the other); rows and log lines are the same whatever the number.
  int parallel_requests = kDefaultParallelRequests;

  // Every address of the site `key`, the first one first; none for a key
  // the value does not know.
  std::vector<std::string> site_addresses(std::string_view key) const;
};

// The built-in values, with `sites` as the sites [sites] may name.
ServiceAddresses default_service_addresses(const std::vector<SiteDefault>& sites);

// Every address of `site`, the first one first: those `addresses` name under
// its key, else its built-in addresses.
std::vector<std::string> addresses_of(const ServiceAddresses& addresses, const SiteDefault& site);

// A parallel_requests value as the services file or the command line writes
// it: a whole number from 1 to kMaxParallelRequests, nothing else.
std::optional<int> parallel_requests_value(std::string_view text);

struct ConfigProblem {
  std::string file;
  int line = 0;  // 0: the file as a whole (for example unreadable)
  std::string message;
};

// Overrides `into` with the keys the file sets. Problems are reported, never
// thrown; keys that were read correctly stay applied, the rest keep their value.
std::vector<ConfigProblem> load_service_addresses(const std::string& path, ServiceAddresses& into);
// The same over the text of such a file; `path` only names it in problems.
std::vector<ConfigProblem> parse_service_addresses(std::string_view text, const std::string& path,
                                                   ServiceAddresses& into);
// What one line of a services file says: the line without its comment and
// the blanks around it, as a view into `line` (empty for blank and comment lines).
std::string_view services_line_text(std::string_view line);
// `text` without the blanks (spaces, tabs, line ends) around it, as the
// services file's reader sees keys, values and section names.
std::string_view trim_services_blanks(std::string_view text);
// How the services file's reader takes one line. The loader and the
// editing rewrite both read through ServicesReader, so the rewrite never
// writes into a line the loader ignores.
enum class ServicesLineKind {
  blank,           // nothing but blanks or a comment
  section,         // "[name]"
  broken_section,  // starts with "[" but does not end with "]": ends the section before it
  key,             // "key = value"
  no_equals,       // anything else; ignored
};

struct ServicesLine {
  ServicesLineKind kind = ServicesLineKind::blank;
  std::string_view text;   // services_line_text of the line
  std::string_view name;   // the section's name, or the key
  std::string_view value;  // a key's value, without blanks and comment
};

// Reads a file line by line (each without its "\n"; a "\r" before it is a
// blank) and keeps the section the next key belongs to: none before the
// first header, and none after a broken one or "[]". The views point into
// the line given.
class ServicesReader {
 public:
  ServicesLine read(std::string_view line);
  // The section the last line read is in; empty for none.
  const std::string& section() const { return section_; }

 private:
  std::string section_;
  bool first_ = true;
};

// "file:line: message", or "file: message" for the file as a whole.
std::string describe(const ConfigProblem& problem);

// The per-user services file: $XDG_CONFIG_HOME (or ~/.config) + "/trovix/services.ini".
std::string user_services_path();

// The user's home folder: $HOME, else the password database's, else ".".
std::string home_folder();

}  // namespace trovix
