/*
 * Builds a reproducible fake search catalogue and the text helpers its pages use. A keyword and
 * hit index are hashed with FNV-1a into a seed, and successive SplitMix64 draws fill each field of
 * a hit in a fixed order. The overlap functions decide which catalogue indexes each site lists and
 * map a site's list position back to a catalogue index. The text helpers percent-decode keywords
 * (falling back from UTF-8 to GBK), convert through iconv, escape HTML and base32-encode hex
 * info-hashes.
 */
#include "catalogue.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace sitesim {

namespace {

constexpr int kDefaultHits = 25;
constexpr long long kMaxHits = 1000000;

// 64-bit FNV-1a with the seed XORed into the offset basis, so one keyword under different indexes
// starts different SplitMix64 streams.
std::uint64_t fnv1a(std::string_view text, std::uint64_t seed) {
  std::uint64_t h = 1469598103934665603ULL ^ seed;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  return h;
}

// One SplitMix64 step: advances the shared state and mixes it, so each call in catalogue_hit
// consumes one draw and reordering calls changes every later field.
std::uint64_t splitmix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Title shapes the sites really show: Chinese releases, scene-style ASCII
// names, and a few with "&" or an apostrophe that pages must carry through.
// "{k}" is the keyword, "{n}" a small number.
constexpr std::array<std::string_view, 12> kTitleShapes = {
    "{k} 第{n}集 国语中字 高清",        "[{k}].2023.1080p.BluRay.x264-SIM",
    "《{k}》全{n}集 超清合集",          "{k}.S01E{n}.720p.WEB-DL.AAC",
    "{k} & Friends 特别篇 {n}",         "【高清】{k} 蓝光原盘 {n}GB",
    "{k}_Collection_Vol.{n}",           "{k} - Director's Cut (Remastered)",
    "{k} 电子书 PDF+EPUB 共{n}本",      "{k}.OST.FLAC.24bit",
    "【{k}】学习资料 & 教程 第{n}部分", "{k} v{n}.0 绿色中文版",
};

constexpr std::array<std::string_view, 5> kSpeeds = {"极快", "快速", "较快", "一般", "缓慢"};

// The search resumes after the inserted text, so a replacement that itself contains `what` is not
// expanded again.
void replace_all(std::string& text, std::string_view what, std::string_view with) {
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

// Checks only the lead-byte ranges and that each following byte has top bits 10.
bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t extra = 0;
    if (c < 0x80)
      extra = 0;
    else if (c >= 0xC2 && c <= 0xDF)
      extra = 1;
    else if (c >= 0xE0 && c <= 0xEF)
      extra = 2;
    else if (c >= 0xF0 && c <= 0xF4)
      extra = 3;
    else
      return false;
    // True when fewer than `extra` bytes follow the lead; for a trailing "\xE4\xB8", size minus i
    // is 2 and extra is 2, so the string is rejected.
    if (s.size() - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}

// Converts with iconv; an input sequence the target cannot hold (or that is
// invalid) becomes "?" and conversion goes on after it.
std::string convert(std::string_view input, const char* from, const char* to, bool from_utf8) {
  iconv_t cd = iconv_open(to, from);
  // When the descriptor cannot be opened, the input comes back unconverted.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(input);
  std::string out;
  out.reserve(input.size() * 2);
  char* in = const_cast<char*>(input.data());
  std::size_t in_left = input.size();
  std::array<char, 4096> buffer;
  while (in_left > 0) {
    char* dst = buffer.data();
    std::size_t dst_left = buffer.size();
    std::size_t rc = iconv(cd, &in, &in_left, &dst, &dst_left);
    // Keeps whatever iconv wrote before it stopped, including a full buffer's worth on E2BIG.
    out.append(buffer.data(), buffer.size() - dst_left);
    if (rc != static_cast<std::size_t>(-1)) continue;
    // E2BIG only means the buffer filled; the loop goes on with a fresh one.
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL: skip one character of the input.
    out.push_back('?');
    std::size_t skip = 1;
    unsigned char c = static_cast<unsigned char>(*in);
    if (from_utf8) {
      // Skip length follows the UTF-8 lead byte: 0xE4 gives 3, a stray 0x80 gives 1.
      skip = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    } else if (c >= 0x81 && c <= 0xFE && in_left >= 2) {
      unsigned char d = static_cast<unsigned char>(in[1]);
      // A GBK lead byte with a plausible trail byte skips the pair; otherwise only the lead byte
      // goes.
      skip = (d >= 0x40 && d != 0x7F && d != 0xFF) ? 2 : 1;
    }
    // Clamped so that a sequence cut off at the end cannot step past the input.
    if (skip > in_left) skip = in_left;
    in += skip;
    in_left -= skip;
  }
  // Null buffers reset the descriptor's conversion state before it is closed.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  iconv_close(cd);
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

int hit_count(std::string_view keyword) {
  std::size_t start = keyword.size();
  while (start > 0 && keyword[start - 1] >= '0' && keyword[start - 1] <= '9') --start;
  if (start == keyword.size()) return kDefaultHits;
  long long count = 0;
  for (std::size_t i = start; i < keyword.size(); ++i) {
    count = count * 10 + (keyword[i] - '0');
    // Checked after every digit, so a long digit run stops at the cap before the long long can
    // overflow.
    if (count > kMaxHits) return static_cast<int>(kMaxHits);
  }
  return static_cast<int>(count);
}

Hit catalogue_hit(std::string_view keyword, int index) {
  std::uint64_t state = fnv1a(keyword, static_cast<std::uint64_t>(index) * 0x100000001B3ULL);
  Hit hit;

  std::string title(kTitleShapes[splitmix(state) % kTitleShapes.size()]);
  replace_all(title, "{k}", keyword);
  replace_all(title, "{n}", std::to_string(index + 1));
  hit.title = std::move(title);

  char text[64];
  // The day stays at 28 or below, so every year and month gives a real date.
  int year = 2015 + static_cast<int>(splitmix(state) % 10);
  int month = 1 + static_cast<int>(splitmix(state) % 12);
  int day = 1 + static_cast<int>(splitmix(state) % 28);
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  hit.time = text;

  // kb runs from 50 up to 40 GB plus 50 KB; for example kb = 1500 falls in the MB branch as "1.5
  // MB".
  std::uint64_t kb = 50 + splitmix(state) % (40ULL * 1024 * 1024);  // up to 40 GB
  if (kb >= 1024 * 1024)
    std::snprintf(text, sizeof text, "%.2f GB", static_cast<double>(kb) / (1024.0 * 1024.0));
  else if (kb >= 1024)
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(kb) / 1024.0);
  else
    std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(kb));
  hit.size = text;

  hit.files = 1 + static_cast<int>(splitmix(state) % 300);
  hit.speed = std::string(kSpeeds[splitmix(state) % kSpeeds.size()]);
  hit.popularity = static_cast<int>(splitmix(state) % 100000);

  static constexpr char kHex[] = "0123456789abcdef";
  hit.info_hash.reserve(40);
  std::uint64_t word = 0;
  // Forty digits take three draws (at i = 0, 16 and 32), each read low nibble first; the third
  // draw gives only eight.
  for (int i = 0; i < 40; ++i) {
    if (i % 16 == 0) word = splitmix(state);
    hit.info_hash.push_back(kHex[word & 0xF]);
    word >>= 4;
  }
  hit.magnet = "magnet:?xt=urn:btih:" + hit.info_hash;
  return hit;
}

bool overlap_keyword(std::string_view keyword) {
  return keyword.find("overlap") != std::string_view::npos;
}

bool site_lists(int site, int index) {
  // Site 5 drops indexes with index % 3 == 0 and site 6 those with index % 3 == 1, so both list
  // index % 3 == 2.
  if (site >= 5) return index % 3 != (site == 5 ? 0 : 1);
  // Index 7 belongs to site 1 alone and index 15 to site 2; other indexes are left out only by
  // site index % 4 + 1, e.g. index 2 by site 3.
  if (index % 8 == 7) return site == (index / 8) % 4 + 1;
  return index % 4 != site - 1;
}

int site_hit_count(std::string_view keyword, int site) {
  const int hits = hit_count(keyword);
  if (!overlap_keyword(keyword)) return hits;
  int listed = 0;
  // Counts by testing every catalogue index, so this costs up to the 1000000-hit cap per call.
  for (int index = 0; index < hits; ++index) listed += site_lists(site, index) ? 1 : 0;
  return listed;
}

int site_hit_index(std::string_view keyword, int site, int position) {
  if (!overlap_keyword(keyword)) return position;
  const int hits = hit_count(keyword);
  for (int index = 0; index < hits; ++index)
    if (site_lists(site, index) && position-- == 0) return index;
  return hits;  // past the end: a hit of its own, as the plain catalogue's
}

Hit site_hit(std::string_view keyword, int site, int position) {
  const int index = site_hit_index(keyword, site, position);
  Hit hit = catalogue_hit(keyword, index);
  if (overlap_keyword(keyword) && site > 1)
    hit.title = catalogue_hit(keyword, index + 100000 * site).title;
  return hit;
}

// Buffers 4 bits per hex digit and emits a character whenever 5 or more are held; 40 digits give
// 160 bits, exactly 32 characters, and any remainder under 5 bits is dropped.
std::string base32_of_hex(std::string_view hex) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (const char c : hex) {
    buffer = (buffer << 4) | static_cast<unsigned>(hex_value(c));
    bits += 4;
    if (bits >= 5) {
      bits -= 5;
      out.push_back(kAlphabet[(buffer >> bits) & 0x1F]);
    }
  }
  return out;
}

std::string to_gbk(std::string_view utf8) { return convert(utf8, "UTF-8", "GBK", true); }

std::string gbk_to_utf8(std::string_view gbk) { return convert(gbk, "GBK", "UTF-8", false); }

std::string url_decode_utf8(std::string_view encoded, bool plus_is_space) {
  std::string bytes;
  bytes.reserve(encoded.size());
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    char c = encoded[i];
    // A '%' without two hex digits after it, such as "%zz" or a trailing "%4", is kept as literal
    // bytes.
    if (c == '%' && i + 2 < encoded.size()) {
      int hi = hex_value(encoded[i + 1]);
      int lo = hex_value(encoded[i + 2]);
      if (hi >= 0 && lo >= 0) {
        bytes.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    bytes.push_back(plus_is_space && c == '+' ? ' ' : c);
  }
  // The decoded bytes are taken as UTF-8 only if all of them are valid; otherwise the whole string
  // is read as GBK.
  if (is_valid_utf8(bytes)) return bytes;
  return gbk_to_utf8(bytes);
}

std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

}  // namespace sitesim
