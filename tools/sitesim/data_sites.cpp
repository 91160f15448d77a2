// /d1: a torrent index in UTF-8 that no built-in engine reads.
//
// GET /d1/search?q=KEYWORD&page=N lists hits [15 (N-1), 15 N) of the
// catalogue, fifteen to a full page; the site writes no count, so a reader
// pages until a page holds fewer than fifteen hits (a keyword whose count is
// a multiple of fifteen ends at an empty page). A page with more to come
// links "下一页". Each hit links its detail page /d1/torrent/HASH.html, the
// only place that holds its magnet link (with "&amp;dn=" and the title). A
// keyword without hits gets the phrase "没有找到与" … "相关的种子".
//
// Words in the keyword change the pages:
//   nomarker  the result page is a notice without hits or phrase
//   offsite   the detail links are absolute and name the host "localhost"
//             (the same server under another host name)
//   longline  every result page carries one 200 000-byte line of "a"s
//   nomagnet  detail pages hold no magnet link
#include "data_sites.h"

#include <httplib.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "catalogue.h"
#include "sim.h"

namespace sitesim {

namespace {

constexpr int kHitsPerPage = 15;

bool has(std::string_view keyword, std::string_view word) {
  return keyword.find(word) != std::string_view::npos;
}

std::string page_head(std::string_view title_utf8) {
  return "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
         html_escape(title_utf8) + "</title>\n</head>\n<body>\n";
}

// The query value of `name`, still percent-encoded.
std::string raw_query_value(const httplib::Request& request, std::string_view name) {
  const std::string& target = request.target;
  const std::size_t question = target.find('?');
  if (question == std::string::npos) return {};
  std::string_view query = std::string_view(target).substr(question + 1);
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view item = query.substr(0, amp);
    if (item.size() > name.size() && item.substr(0, name.size()) == name &&
        item[name.size()] == '=')
      return std::string(item.substr(name.size() + 1));
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return {};
}

std::string percent_encoded(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : utf8) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
        c == '.' || c == '_') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

// The title on one line, the keyword's first occurrence marked.
std::string marked_title(std::string title, std::string_view keyword) {
  for (char& c : title)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  const std::size_t at = keyword.empty() ? std::string::npos : title.find(keyword);
  if (at == std::string::npos) return html_escape(title);
  return html_escape(title.substr(0, at)) + "<mark>" + html_escape(keyword) + "</mark>" +
         html_escape(title.substr(at + keyword.size()));
}

std::string result_page(const SimConfig& config, const std::string& keyword, int page) {
  std::string out = page_head(keyword + " - 种子搜索");
  out += "<form action=\"/d1/search\"><input name=\"q\" value=\"" + html_escape(keyword) +
         "\"></form>\n";
  if (has(keyword, "nomarker")) return out + "<p>站点维护中</p>\n</body>\n</html>\n";
  if (has(keyword, "longline")) out += "<!-- " + std::string(200'000, 'a') + " -->\n";
  const int hits = hit_count(keyword);
  if (hits == 0) {
    return out + "<p class=\"none\">没有找到与“" + html_escape(keyword) +
           "”相关的种子</p>\n</body>\n</html>\n";
  }
  const long long first = page < 1 ? hits : static_cast<long long>(page - 1) * kHitsPerPage;
  const std::string detail_base =
      has(keyword, "offsite") ? "http://localhost" + config.http_base.substr(16) : std::string();
  out += "<ul class=\"results\">\n";
  for (long long index = first; index < hits && index < first + kHitsPerPage; ++index) {
    const Hit hit = catalogue_hit(keyword, static_cast<int>(index));
    out += "<li class=\"hit\"><a class=\"name\" href=\"" + detail_base + "/d1/torrent/" +
           (has(keyword, "nomagnet") ? "nomagnet-" : "") + hit.info_hash + ".html\">" +
           marked_title(hit.title, keyword) + "</a> <span class=\"size\">" + hit.size +
           "</span> <span class=\"date\">" + hit.time + "</span> <span class=\"seeds\">" +
           std::to_string(hit.popularity) + "</span></li>\n";
  }
  out += "</ul>\n";
  if (first + kHitsPerPage < hits)
    out += "<a class=\"next\" href=\"/d1/search?q=" + percent_encoded(keyword) +
           "&amp;page=" + std::to_string(page + 1) + "\">下一页</a>\n";
  return out + "</body>\n</html>\n";
}

// The hash names the hit; the title in the link is the hash's own, so the
// page needs no keyword.
std::string detail_page(std::string_view hash, bool magnet) {
  std::string out = page_head("种子详情");
  out += "<h1>种子详情</h1>\n";
  if (magnet)
    out += "<p>磁力链接：<a class=\"magnet\" href=\"magnet:?xt=urn:btih:" + std::string(hash) +
           "&amp;dn=" + std::string(hash.substr(0, 8)) +
           "\">magnet:?xt=urn:btih:" + std::string(hash) + "</a></p>\n";
  return out + "</body>\n</html>\n";
}

}  // namespace

void register_data_sites(httplib::Server& server, const SimConfig& config) {
  server.Get("/d1/search", [config](const httplib::Request& request, httplib::Response& response) {
    const std::string keyword = url_decode_utf8(raw_query_value(request, "q"));
    const int page = std::atoi(raw_query_value(request, "page").c_str());
    response.set_content(result_page(config, keyword, page), "text/html; charset=utf-8");
  });
  // "nomagnet-HASH" is HASH's page without its link.
  server.Get(R"(/d1/torrent/(nomagnet-)?([0-9a-f]{40})\.html)", [](const httplib::Request& request,
                                                                   httplib::Response& response) {
    response.set_content(detail_page(request.matches[2].str(), !request.matches[1].matched),
                         "text/html; charset=utf-8");
  });
}

}  // namespace sitesim
