// The new program file that the self-update downloads, in every shape a
// download can take: announced, chunked or close-delimited size, cut short,
// stalled, behind a log-on, an error status, a Windows program, or a small
// shell program that really runs when started.
#include <httplib.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "update_form_sites.h"

namespace sitesim {

namespace {

// The stand-in program a test can start: it notes in its own folder that it ran.
constexpr const char* kShellProgram =
    "#!/bin/sh\necho new-version-started > new_program_started.txt\n";

// Byte `at` of the default file: an ELF file's first four bytes (or "MZ",
// a Windows program's first two), then a fixed pattern.
char file_byte(std::size_t at, bool windows) {
  static constexpr char kElf[] =
      "\x7f"
      "ELF";
  if (windows && at < 2) return "MZ"[at];
  if (!windows && at < 4) return kElf[at];
  return static_cast<char>(at * 31 % 251);
}

constexpr std::size_t kDefaultSize = 1000000;

struct FileShape {
  std::size_t size = kDefaultSize;
  bool announced = true;         // Content-Length, else chunked
  bool close_delimited = false;  // neither: the body ends with the connection
  bool windows = false;          // "MZ" instead of an ELF head
  bool cut = false;              // connection dropped half-way
  bool stall = false;            // half sent, then nothing until shutdown (or `seconds`)
  long long stall_seconds = 30;
  std::string program;   // "sh": the file is kShellProgram
  std::size_t rate = 0;  // bytes per second; 0: as fast as the connection goes
};

FileShape shape_of(const httplib::Request& req) {
  FileShape shape;
  if (req.has_param("bytes"))
    shape.size = std::min<std::size_t>(
        std::strtoull(req.get_param_value("bytes").c_str(), nullptr, 10), std::size_t{1} << 30);
  shape.announced =
      req.get_param_value("size") != "unknown" && req.get_param_value("size") != "none";
  shape.close_delimited = req.get_param_value("size") == "none";
  shape.windows = req.get_param_value("magic") == "mz";
  shape.cut = req.get_param_value("cut") == "1";
  shape.stall = req.get_param_value("stall") == "1";
  if (req.has_param("seconds"))
    shape.stall_seconds =
        std::clamp<long long>(std::atoll(req.get_param_value("seconds").c_str()), 0, 3600);
  shape.program = req.get_param_value("program");
  if (req.has_param("rate"))
    shape.rate = std::strtoull(req.get_param_value("rate").c_str(), nullptr, 10);
  if (shape.program == "sh") shape.size = std::char_traits<char>::length(kShellProgram);
  return shape;
}

// Writes the part of the file from `offset` on; false drops the connection.
bool write_part(const FileShape& shape, std::size_t offset, std::size_t length,
                httplib::DataSink& sink) {
  if (offset >= shape.size) {
    if (!shape.announced) sink.done();
    return true;
  }
  if ((shape.cut || shape.stall) && offset >= shape.size / 2) {
    // Without a length or chunks a cut looks like the end to the client.
    if (shape.cut && shape.close_delimited) sink.done();
    if (shape.cut) return shape.close_delimited;
    sleep_unless_stopping(std::chrono::seconds(shape.stall_seconds));
    return false;
  }
  std::size_t piece = std::min<std::size_t>(length, 64 * 1024);
  if (shape.rate > 0) {
    // A tenth of a second's worth at a time.
    piece = std::min(piece, std::max<std::size_t>(shape.rate / 10, 1));
    if (offset > 0 && !sleep_unless_stopping(std::chrono::milliseconds(100))) return false;
  }
  std::size_t end = std::min(shape.size, offset + piece);
  if ((shape.cut || shape.stall) && offset < shape.size / 2) end = std::min(end, shape.size / 2);
  std::string chunk;
  if (shape.program == "sh") {
    chunk.assign(kShellProgram + offset, end - offset);
  } else {
    chunk.resize(end - offset);
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = file_byte(offset + i, shape.windows);
  }
  return sink.write(chunk.data(), chunk.size());
}

bool anonymous_log_on(const httplib::Request& req) {
  // "anonymous" and any password, Base64 of "anonymous:" is "YW5vbnltb3VzOg".
  const std::string value = req.get_header_value("Authorization");
  return value.starts_with("Basic YW5vbnltb3VzO") && value.size() > 26;
}

}  // namespace

std::string update_file_sha256() {
  std::string file(kDefaultSize, '\0');
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = file_byte(i, false);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(file.data(), file.size(), digest, &length, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0xf];
  }
  return hex;
}

void register_update_file(httplib::Server& server) {
  // ?bytes=N size (default 1000000), ?size=unknown no Content-Length (chunked),
  // ?size=none neither (the body ends with the connection), ?magic=mz a
  // Windows program's head, ?auth=1 only for the "anonymous" log-on (else 401),
  // ?cut=1 connection dropped half-way, ?stall=1 half sent then silence for
  // ?seconds=N (default 30, ended by shutdown), ?status=N that status instead,
  // ?program=sh a two-line shell program, ?rate=N at most N bytes a second.
  server.Get("/update/trovix_new.exe", [](const httplib::Request& req, httplib::Response& res) {
    if (req.get_param_value("auth") == "1" && !anonymous_log_on(req)) {
      res.status = 401;
      res.set_header("WWW-Authenticate", "Basic realm=\"update\"");
      res.set_content("<h1>401</h1>", "text/html");
      return;
    }
    if (req.has_param("status")) {
      res.status = std::clamp(std::atoi(req.get_param_value("status").c_str()), 200, 599);
      res.set_content("<h1>" + std::to_string(res.status) + "</h1>", "text/html");
      return;
    }
    const FileShape shape = shape_of(req);
    if (shape.close_delimited) {
      res.set_content_provider("application/octet-stream",
                               [shape](std::size_t offset, httplib::DataSink& sink) {
                                 return write_part(shape, offset, 64 * 1024, sink);
                               });
    } else if (shape.announced) {
      res.set_content_provider(
          shape.size, "application/octet-stream",
          [shape](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            return write_part(shape, offset, length, sink);
          });
    } else {
      res.set_chunked_content_provider("application/octet-stream",
                                       [shape](std::size_t offset, httplib::DataSink& sink) {
                                         return write_part(shape, offset, 64 * 1024, sink);
                                       });
    }
  });
}

void register_update_and_form_sites(httplib::Server& server, const SimConfig&) {
  register_update_file(server);
  register_form_service(server);
}

}  // namespace sitesim
