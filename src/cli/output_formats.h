// What the search command writes once the engine ended, in the format asked
// for, to standard output or to the --output file. No Qt here.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "search/results_list.h"

namespace trovix {

// tsv, csv and json: the rows as text, UTF-8 (write_rows). txt and xls: the
// window's text and table exports, byte for byte (GBK).
enum class OutputFormat { tsv, csv, json, txt, xls };

// The format a --format value names, when it names one.
std::optional<OutputFormat> output_format_named(std::string_view name);

// Writes the list as the search command prints it, UTF-8: a header line of
// column titles, then one line per row. tsv: tab-separated (tabs and line
// breaks inside a cell become blanks); csv: RFC 4180 (CR LF, quoted when
// needed); json: an array of objects keyed by column title. txt and xls are
// written by write_search_output, not here. With `sources` (a merged list's
// engines per row, by row), each json object also carries "sources": the
// engine numbers that listed the row.
using RowSources = std::vector<std::vector<int>>;
void write_rows(const ResultsList& list, OutputFormat format, std::ostream& out,
                const RowSources* sources = nullptr);

// Writes the rows in `format` to `out`, or to `output_file` as named (through
// a temporary file renamed into place, so an older file stays whole on
// failure). Gives the exit code: 0 written, 1 the file could not be written
// or the table export failed (said on `err`).
int write_search_output(ResultsList& list, OutputFormat format,
                        const std::optional<std::string>& output_file, std::ostream& out,
                        std::ostream& err, const RowSources* sources = nullptr);

}  // namespace trovix
