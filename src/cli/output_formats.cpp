/*
 * Writes a search's results list to out or to a file in the chosen format. tsv, csv and json are
 * built here from the list's GBK headers and cells converted to UTF-8, while txt and xls take the
 * window's export bytes from a snapshot of the list. write_search_output gathers all the bytes
 * first, so nothing is written when the xls export fails, and a named file is replaced whole.
 */
#include "cli/output_formats.h"

#include <sstream>
#include <vector>

#include "results/export_files.h"
#include "web/codec.h"
#include "web/file_replace.h"

namespace trovix {

namespace {

std::string tsv_field(std::string text) {
  // Tabs and line breaks would split the field; nothing in a title needs them.
  for (char& c : text)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return text;
}

std::string csv_field(const std::string& text) {
  // Only fields holding a comma, quote, CR or LF are quoted; for example a"b is written as "a""b".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace

std::optional<OutputFormat> output_format_named(std::string_view name) {
  if (name == "tsv") return OutputFormat::tsv;
  if (name == "csv") return OutputFormat::csv;
  if (name == "json") return OutputFormat::json;
  if (name == "txt") return OutputFormat::txt;
  if (name == "xls") return OutputFormat::xls;
  return std::nullopt;
}

void write_rows(const ResultsList& list, OutputFormat format, std::ostream& out,
                const RowSources* sources) {
  const int columns = list.column_count();
  const int rows = list.row_count();
  auto utf8_cell = [&](int row, int column) { return gbk_to_utf8(list.cell_text(row, column)); };

  if (format == OutputFormat::json) {
    std::vector<std::string> keys;
    // The header keys are encoded once and reused for every row object.
    for (int c = 0; c < columns; ++c) keys.push_back(json_string(gbk_to_utf8(list.header_text(c))));
    out << "[";
    for (int r = 0; r < rows; ++r) {
      // Every object after the first is preceded by a comma, so an empty list prints "[]" and a
      // non-empty one puts each object on its own line.
      out << (r == 0 ? "\n" : ",\n") << "  {";
      for (int c = 0; c < columns; ++c)
        out << (c == 0 ? "" : ", ") << keys[c] << ": " << json_string(utf8_cell(r, c));
      // The sources key appears only when sources are given and this row has an entry; a row past
      // the end of `sources` gets none.
      if (sources != nullptr && static_cast<std::size_t>(r) < sources->size()) {
        out << ", \"sources\": [";
        const std::vector<int>& engines = (*sources)[static_cast<std::size_t>(r)];
        for (std::size_t i = 0; i < engines.size(); ++i) out << (i == 0 ? "" : ", ") << engines[i];
        out << "]";
      }
      out << "}";
    }
    out << (rows == 0 ? "]\n" : "\n]\n");
    return;
  }
  const bool csv = format == OutputFormat::csv;
  const char* separator = csv ? "," : "\t";
  const char* line_end = csv ? "\r\n" : "\n";  // RFC 4180 lines end with CR LF
  auto field = [csv](std::string text) {
    return csv ? csv_field(text) : tsv_field(std::move(text));
  };
  // The header line is written even when there are no rows.
  for (int c = 0; c < columns; ++c)
    out << (c == 0 ? "" : separator) << field(gbk_to_utf8(list.header_text(c)));
  out << line_end;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) out << (c == 0 ? "" : separator) << field(utf8_cell(r, c));
    out << line_end;
  }
}

int write_search_output(ResultsList& list, OutputFormat format,
                        const std::optional<std::string>& output_file, std::ostream& out,
                        std::ostream& err, const RowSources* sources) {
  std::string bytes;
  // txt and xls ignore `sources` and write the window's export bytes.
  if (format == OutputFormat::txt) {
    bytes = text_file_bytes(snapshot_list(list));
  } else if (format == OutputFormat::xls) {
    std::optional<std::string> table = html_table_bytes(snapshot_list(list), true);
    if (!table) {
      // The failure text is kept in GBK like the window's and converted for the terminal.
      err << "trovix: " << gbk_to_utf8(gbk("导出失败 ！")) << "\n";
      return 1;
    }
    bytes = std::move(*table);
  } else {
    std::ostringstream text;
    write_rows(list, format, text, sources);
    bytes = text.str();
  }
  if (!output_file) {
    // Without --output, the bytes go to out and are flushed at once.
    out << bytes;
    out.flush();
    return 0;
  }
  // As named, no extension added; an older file stays whole on failure.
  if (!replace_file_atomically(*output_file, bytes).ok()) {
    err << "trovix: cannot write " << *output_file << "\n";
    return 1;
  }
  return 0;
}

}  // namespace trovix
