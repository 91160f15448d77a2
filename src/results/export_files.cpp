/*
 * Turns a results list into export bytes and writes them. snapshot_list copies headers and cell
 * texts inside one run_atomically call. The byte builders work only on that copy, and each export
 * hands its bytes to replace_file_atomically, returning that result's ok().
 */
#include "results/export_files.h"

#include "web/file_replace.h"
#include "web/gbk_scan.h"

namespace trovix {

ListSnapshot snapshot_list(ResultsList& list) {
  ListSnapshot snapshot;
  // All reads happen in the one step, so the counts and the cells come from the same moment of the
  // list.
  list.run_atomically([&](ResultsList& rows) {
    const int columns = rows.column_count();
    const int count = rows.row_count();
    snapshot.headers.reserve(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c) snapshot.headers.push_back(rows.header_text(c));
    snapshot.rows.resize(static_cast<std::size_t>(count));
    for (int r = 0; r < count; ++r) {
      auto& cells = snapshot.rows[static_cast<std::size_t>(r)];
      cells.reserve(static_cast<std::size_t>(columns));
      for (int c = 0; c < columns; ++c) cells.push_back(rows.cell_text(r, c));
    }
  });
  return snapshot;
}

std::string text_file_bytes(const ListSnapshot& list) {
  // The size is exact: each cell plus its comma, plus 2 for CR LF per row; two rows of cells
  // "ab","c" take 2+1+1+1+2 = 7 bytes each, 14 in all.
  std::size_t size = 0;
  for (const auto& row : list.rows) {
    for (const std::string& cell : row) size += cell.size() + 1;
    size += 2;
  }
  std::string out;
  out.reserve(size);
  for (const auto& row : list.rows) {
    for (const std::string& cell : row) {
      out += cell;
      out += ',';
    }
    out += "\r\n";
  }
  return out;
}

std::string_view cut_cell(std::string_view text) {
  constexpr std::size_t limit = 259;
  if (text.size() <= limit) return text;
  // The loop advances by whole characters as scan::character_size reports them and stops before
  // one would pass 259 bytes; a two-byte character starting at byte 258 is left out, giving 258
  // bytes.
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t next = end + scan::character_size(text, end);
    if (next > limit) break;
    end = next;
  }
  return text.substr(0, end);
}

std::optional<std::string> html_table_bytes(const ListSnapshot& list, bool with_header) {
  // Only a snapshot with neither rows nor headers gives nullopt; headers alone still produce a
  // table, holding just the header row, or nothing when with_header is false.
  if (list.rows.empty() && list.headers.empty()) return std::nullopt;
  std::string out;
  // An estimate for reserve only; the string grows past it as needed.
  out.reserve(64 + list.rows.size() * (16 + list.headers.size() * 48));
  auto line = [&out](std::string_view a, std::string_view b = {}, std::string_view c = {}) {
    out += a;
    out += b;
    out += c;
    out += "\r\n";
  };
  line("<table border=\"1\">");
  if (with_header && !list.headers.empty()) {
    line("  <tr>");
    for (const std::string& header : list.headers) line("    <th>", cut_cell(header), "</th>");
    line("  </tr>");
  }
  for (const auto& row : list.rows) {
    line("  <tr>");
    for (const std::string& cell : row) line("    <td>", cut_cell(cell), "</td>");
    line("  </tr>");
  }
  line("</table>");
  return out;
}

bool export_text_file(ResultsList& list, const std::filesystem::path& path) {
  return replace_file_atomically(path, text_file_bytes(snapshot_list(list))).ok();
}

bool export_html_table(ResultsList& list, const std::filesystem::path& path, bool with_header) {
  const std::optional<std::string> bytes = html_table_bytes(snapshot_list(list), with_header);
  return bytes && replace_file_atomically(path, *bytes).ok();
}

std::filesystem::path with_extension_appended(const std::filesystem::path& chosen,
                                              std::string_view extension) {
  // Path += appends to the file name without a separator and without replacing an existing
  // extension.
  std::filesystem::path out = chosen;
  out += std::string(extension);
  return out;
}

}  // namespace trovix
