/*
 * Edits the services file from the program. rewrite_services_text applies KeyChange records to the
 * file's text, and services_rewrite_refusal reads the result back as the loader would.
 * save_services_file ties both to a snapshot from read_services_snapshot and writes the file
 * atomically, passing the snapshot as the expected previous content so a file changed on disk
 * since the read is not overwritten. address_refusal and site_as_joined vet and shape a typed
 * address before it becomes a change. Each line is read through ServicesReader, so the rewrite and
 * the loader agree on sections and keys.
 */
#include "sites/services_edit.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "sites/service_addresses.h"
#include "sites/site_list.h"
#include "web/file_replace.h"

namespace trovix {

namespace {

// One line of the file as the rewrite sees it.
struct Line {
  // Holds a "\r" that is not right before "\n"; `end` keeps the exact line end so unchanged lines
  // are written back byte for byte.
  std::string body;  // without its line end
  std::string end;   // "\n", "\r\n" or "" for a last line without one
};

// A "\r" moves into `end` only when it directly precedes "\n", and a text ending in "\n" gives no
// trailing empty Line. Example: "a\r\nb" gives {"a","\r\n"} and {"b",""}.
std::vector<Line> split_lines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) {
      lines.push_back({std::string(text.substr(begin)), ""});
      break;
    }
    std::size_t body_end = end;
    if (body_end > begin && text[body_end - 1] == '\r') --body_end;
    lines.push_back({std::string(text.substr(begin, body_end - begin)),
                     std::string(text.substr(body_end, end + 1 - body_end))});
    begin = end + 1;
  }
  return lines;
}

// The first change matching both section and key wins, so a later duplicate in the list is never
// applied or marked found.
const KeyChange* change_for(const std::vector<KeyChange>& changes, std::string_view section,
                            std::string_view key) {
  for (const KeyChange& change : changes)
    if (change.section == section && change.key == key) return &change;
  return nullptr;
}

}  // namespace

std::string services_file_in_use(const std::optional<std::string>& services_file) {
  return services_file ? *services_file : user_services_path();
}

// Checks run in order: empty, scheme, then per byte for blanks, control bytes and quotes, which
// return at once. Non-ASCII bytes are only noted, so a control byte later in the text still takes
// precedence over them.
std::optional<std::string> address_refusal(std::string_view text) {
  if (text.empty()) return "地址是空的";
  const std::size_t rest = site_scheme_length(text);
  // A scheme length of 0 is taken as no accepted scheme; otherwise it is the offset where the rest
  // of the address begins.
  if (rest == 0) return "只能填写以 http:// 或 https:// 开头的地址";
  bool non_ascii = false;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == ' ' || byte == '\t') return "地址里不能有空格";
    if (byte < 0x20 || byte == 0x7F) return "地址里不能有控制字符";
    if (c == '"' || c == '\'') return "地址里不能有引号";
    if (byte >= 0x80) non_ascii = true;
  }
  // The host is the text after the scheme up to the first "/", "?" or "#". A non-ASCII host gets
  // the xn-- hint; non-ASCII anywhere else gets the percent-encoding hint.
  if (non_ascii) {
    const std::string_view after = text.substr(rest);
    const std::string_view host = after.substr(0, after.find_first_of("/?#"));
    for (const char c : host)
      if (static_cast<unsigned char>(c) >= 0x80)
        return "主机名里有非英文字母，请改写成它的 xn-- 形式（国际化域名编码）";
    return "地址里有非英文字符，请改写成百分号编码（%XX）";
  }
  if (!is_site_address(text)) return "地址里缺少主机名";
  return std::nullopt;
}

std::string site_as_joined(std::string_view joins_like, std::string_view address) {
  std::string site(address);
  if (joins_like.empty()) return site;
  const bool ends_with_slash = joins_like.ends_with('/');
  if (ends_with_slash && !site.ends_with('/')) site += '/';
  // An address that passed address_refusal has a host after "://", which stays.
  while (!ends_with_slash && site.ends_with('/')) site.pop_back();
  return site;
}

std::string rewrite_services_text(std::string_view text, const std::vector<KeyChange>& changes) {
  std::vector<Line> lines = split_lines(text);
  // One CRLF anywhere makes every added line end in CRLF; existing lines keep their own ends.
  const std::string newline = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
  std::vector<bool> found(changes.size(), false);
  // Where each section's keys end: new keys of that section go after it.
  // Lines after a broken header belong to no section, as the loader reads
  // them, so nothing is ever added among them.
  std::vector<std::pair<std::string, std::size_t>> section_ends;
  bool in_section = false;
  // keep marks the lines dropped by removals; found records which changes matched an existing
  // line.
  std::vector<bool> keep(lines.size(), true);
  ServicesReader reader;

  for (std::size_t i = 0; i < lines.size(); ++i) {
    const ServicesLine line = reader.read(lines[i].body);
    switch (line.kind) {
      case ServicesLineKind::blank:
        continue;
      case ServicesLineKind::section:
        // Every header, even a repeated one or "[]", opens a new entry. Its end starts just after
        // the header, so a section with no keys gets new keys right below it.
        section_ends.emplace_back(reader.section(), i + 1);
        in_section = !reader.section().empty();
        continue;
      case ServicesLineKind::broken_section:
        in_section = false;
        continue;
      case ServicesLineKind::no_equals:
      case ServicesLineKind::key:
        break;
    }
    if (!in_section) continue;
    // Key and no_equals lines both extend the section's end, so an added key lands after the
    // section's last non-blank line. section_ends is never empty here, because in_section only
    // turns true on a header.
    section_ends.back().second = i + 1;
    if (line.kind != ServicesLineKind::key) continue;
    const KeyChange* change = change_for(changes, reader.section(), line.name);
    if (change == nullptr) continue;
    // Every line of the key is changed, not only the first; found is indexed by the change's
    // position in the list.
    found[static_cast<std::size_t>(change - changes.data())] = true;
    if (!change->value) {
      keep[i] = false;
      continue;
    }
    const char* body = lines[i].body.data();
    // line.text and line.value are views into lines[i].body, so pointer differences give offsets
    // in the body; the body must not change before these are taken.
    const std::size_t meaning_at = static_cast<std::size_t>(line.text.data() - body);
    const std::size_t meaning_end = meaning_at + line.text.size();
    std::size_t value_at = meaning_at + line.text.find('=') + 1;
    std::size_t value_size = 0;
    if (!line.value.empty()) {
      value_at = static_cast<std::size_t>(line.value.data() - body);
      value_size = line.value.size();
    }
    // With an empty value, the new one goes right after "=", keeping what follows. Example: "k=
    // ;c" becomes "k= y ;c", and "k = x ; c" becomes "k = y ; c".
    const bool needs_blank = line.value.empty() && value_at == meaning_end;
    lines[i].body.replace(value_at, value_size, (needs_blank ? " " : "") + *change->value);
  }

  // Keys not in the file yet: after their section's last key, else in a new
  // section at the end.
  std::vector<std::vector<std::string>> inserted(lines.size() + 1);
  std::vector<std::pair<std::string, std::vector<std::string>>> new_sections;
  for (std::size_t c = 0; c < changes.size(); ++c) {
    if (found[c] || !changes[c].value) continue;
    const std::string entry = changes[c].key + " = " + *changes[c].value;
    std::size_t at = std::string::npos;
    // When a section's header appears more than once, the last one wins, because the loop keeps
    // overwriting `at`.
    for (const auto& [name, end] : section_ends)
      if (!name.empty() && name == changes[c].section) at = end;
    if (at != std::string::npos) {
      inserted[at].push_back(entry);
      continue;
    }
    // Changes for sections missing from the file are grouped by section in first-seen order, one
    // new header each.
    auto existing = std::find_if(new_sections.begin(), new_sections.end(),
                                 [&](const auto& s) { return s.first == changes[c].section; });
    if (existing == new_sections.end())
      new_sections.push_back({changes[c].section, {entry}});
    else
      existing->second.push_back(entry);
  }

  std::string out;
  out.reserve(text.size() + 256);
  auto add_line = [&](std::string_view body) {
    // A last line without its end gets one before anything follows it.
    if (!out.empty() && out.back() != '\n') out += newline;
    out += body;
    out += newline;
  };
  // The loop runs up to lines.size() inclusive, so keys inserted after the file's last line are
  // written too.
  for (std::size_t i = 0; i <= lines.size(); ++i) {
    for (const std::string& entry : inserted[i]) add_line(entry);
    if (i == lines.size()) break;
    if (!keep[i]) continue;
    if (!out.empty() && out.back() != '\n') out += newline;
    out += lines[i].body;
    out += lines[i].end;
  }
  for (const auto& [name, entries] : new_sections) {
    if (!out.empty()) {
      if (out.back() != '\n') out += newline;
      // A blank line before the new section, unless one is there already.
      if (!(out.ends_with("\n\n") || out.ends_with("\n\r\n"))) out += newline;
    }
    add_line("[" + name + "]");
    for (const std::string& entry : entries) add_line(entry);
  }
  return out;
}

std::optional<std::string> services_rewrite_refusal(std::string_view rewritten,
                                                    const std::vector<KeyChange>& changes) {
  // What the loader will read for each key asked for: the last line of it
  // wins, as it does when the file is loaded.
  std::vector<std::optional<std::string>> read(changes.size());
  // Lines are split and read exactly as the loader does, and the last value of each key is kept; a
  // key under no section is skipped.
  ServicesReader reader;
  std::size_t begin = 0;
  while (begin < rewritten.size()) {
    std::size_t end = rewritten.find('\n', begin);
    if (end == std::string_view::npos) end = rewritten.size();
    const ServicesLine line = reader.read(rewritten.substr(begin, end - begin));
    begin = end + 1;
    if (line.kind != ServicesLineKind::key || reader.section().empty()) continue;
    if (const KeyChange* change = change_for(changes, reader.section(), line.name))
      read[static_cast<std::size_t>(change - changes.data())] = std::string(line.value);
  }
  for (std::size_t c = 0; c < changes.size(); ++c) {
    // Comparing optionals means a removal passes only when no line of the key remains. A value
    // holding " #x" is cut by the comment rule on read-back, so it differs and the save is
    // refused.
    if (read[c] == changes[c].value) continue;
    const std::string where = "[" + changes[c].section + "] " + changes[c].key;
    if (!changes[c].value) return "文件里的 " + where + " 删不掉：启动时仍会读到它。没有保存";
    return "写入后启动时读到的 " + where +
           " 会与要保存的不同（文件里该处的格式有问题，或地址里有注释符号）；没有保存，请检查文件";
  }
  return std::nullopt;
}

ServicesSnapshot read_services_snapshot(const std::string& path) {
  ServicesSnapshot snapshot{path, false, false, {}};
  std::error_code error;
  // A link to nothing reads as no file: the save then says where it points.
  if (!std::filesystem::exists(path, error)) return snapshot;
  std::ifstream file(path, std::ios::binary);
  // Checked after the open so that a directory or other non-file counts as unreadable rather than
  // missing.
  if (!file.is_open() || !std::filesystem::is_regular_file(path, error)) {
    snapshot.unreadable = true;
    return snapshot;
  }
  std::stringstream buffer;
  buffer << file.rdbuf();
  snapshot.exists = true;
  snapshot.text = buffer.str();
  return snapshot;
}

SaveResult save_services_file(const ServicesSnapshot& read, const std::vector<KeyChange>& changes) {
  if (read.unreadable) return {false, read.path + " 无法读取，没有保存", {}};
  const std::string text = rewrite_services_text(read.text, changes);
  // The check runs on the new text before anything touches the disk, so a refused save leaves the
  // file as it was.
  if (std::optional<std::string> refusal = services_rewrite_refusal(text, changes))
    return {false, read.path + "：" + *refusal, {}};
  ReplaceOptions options;
  // Passing what was read, existence included, makes the replace report changed_meanwhile when the
  // file was edited or created since.
  options.expected_previous = FileContent{read.exists, read.text};
  options.create_folder = true;
  const ReplaceResult written = replace_file_atomically(read.path, text, options);
  if (written.status == ReplaceStatus::changed_meanwhile) {
    return {false,
            read.path + " 在读取之后被别的程序改过了；为免覆盖那些修改，没有保存。请重新载入后再改",
            {}};
  }
  if (!written.ok()) return {false, written.error, {}};
  // The returned snapshot holds the written text, so the next save compares against it without
  // rereading the file.
  return {true, {}, {read.path, true, false, text}};
}

}  // namespace trovix
