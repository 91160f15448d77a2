/*
 * Holds an editable copy of each site's address list beside the saved list, the built-in defaults,
 * and what lies beneath the file being edited. Every add or edit goes through refusal, which
 * trims, validates and rewrites the text in the site's built-in form. It then checks for
 * duplicates and the count limit before anything changes. changes compares the edited lists with
 * the saved ones to pick which keys to touch. It compares them with what lies beneath to choose
 * between writing a value and dropping the key. mark_saved and revert realign the saved and edited
 * lists afterwards.
 */
#include "sites/sites_draft.h"

#include <algorithm>

#include "sites/service_addresses.h"

namespace trovix {

namespace {

std::string joined(const std::vector<std::string>& addresses) {
  std::string value;
  // Joins with single spaces, the separator parse_site_list splits at: [a, b] gives "a b", and an
  // empty list gives "".
  for (const std::string& address : addresses) value += (value.empty() ? "" : " ") + address;
  return value;
}

}  // namespace

SitesDraft::SitesDraft(const std::vector<DraftSite>& sites, const ServiceAddresses& in_effect,
                       const ServiceAddresses& beneath) {
  for (const DraftSite& site : sites) {
    const SiteDefault built_in{site.key, site.default_site, site.more_defaults};
    SiteListDraft list;
    list.section = "sites";
    list.key = site.key;
    list.caption = site.caption;
    list.joins_like = site.default_site;
    list.saved = addresses_of(in_effect, built_in);
    list.addresses = list.saved;
    list.defaults = {site.default_site};
    list.defaults.insert(list.defaults.end(), site.more_defaults.begin(), site.more_defaults.end());
    list.placeholder = site.placeholder;
    list.beneath = addresses_of(beneath, built_in);
    lists_.push_back(std::move(list));
  }
  // The information page takes one address: the update check reads no list.
  SiteListDraft info;
  info.kind = SiteKind::info_page;
  info.section = "server";
  info.key = "info_page";
  info.caption = "程序信息页";
  info.max_count = 1;
  // This list stays at one entry, which applied_to's front() depends on. add is refused by
  // max_count 1, remove refuses the last row, and the defaults hold one address.
  info.saved = {in_effect.info_page};
  info.addresses = info.saved;
  info.defaults = {default_service_addresses({}).info_page};
  info.beneath = {beneath.info_page};
  lists_.push_back(std::move(info));
}

std::optional<std::string> SitesDraft::refusal(const SiteListDraft& list, std::string_view text,
                                               std::optional<std::size_t> replacing,
                                               std::string& site) const {
  text = trim_services_blanks(text);
  if (std::optional<std::string> why = address_refusal(text)) return why;
  site = site_as_joined(list.joins_like, text);
  for (std::size_t row = 0; row < list.addresses.size(); ++row)
    if (row != replacing && list.addresses[row] == site) return "这个地址已经在列表里了";
  // The count limit applies only to adds, since an edit replaces a row in place.
  if (!replacing && list.addresses.size() >= list.max_count) {
    if (list.max_count == 1) return "这里只能有一个地址，请直接修改它";
    return "每个引擎最多 " + std::to_string(list.max_count) + " 个地址";
  }
  return std::nullopt;
}

std::optional<std::string> SitesDraft::add(std::size_t index, std::string_view text) {
  SiteListDraft& list = lists_.at(index);
  std::string site;
  if (std::optional<std::string> why = refusal(list, text, std::nullopt, site)) return why;
  // The built-in placeholder only stands in for a site not set yet: the first
  // real address takes its place, so that a save does not keep it in front.
  if (list.placeholder && list.addresses == list.defaults) list.addresses.clear();
  list.addresses.push_back(std::move(site));
  return std::nullopt;
}

std::optional<std::string> SitesDraft::edit(std::size_t index, std::size_t row,
                                            std::string_view text) {
  SiteListDraft& list = lists_.at(index);
  if (row >= list.addresses.size()) return "没有这一行";
  std::string site;
  if (std::optional<std::string> why = refusal(list, text, row, site)) return why;
  list.addresses[row] = std::move(site);
  return std::nullopt;
}

std::optional<std::string> SitesDraft::remove(std::size_t index, std::size_t row) {
  SiteListDraft& list = lists_.at(index);
  if (row >= list.addresses.size()) return "没有这一行";
  // The last address is never removed, so removing never empties a list.
  if (list.addresses.size() == 1) return "至少要留一个地址（可以点“恢复默认”）";
  list.addresses.erase(list.addresses.begin() + static_cast<std::ptrdiff_t>(row));
  return std::nullopt;
}

bool SitesDraft::move(std::size_t index, std::size_t row, int direction) {
  SiteListDraft& list = lists_.at(index);
  if (row >= list.addresses.size() || (direction < 0 && row == 0) ||
      (direction > 0 && row + 1 >= list.addresses.size()))
    return false;
  std::swap(list.addresses[row], list.addresses[direction < 0 ? row - 1 : row + 1]);
  return true;
}

void SitesDraft::restore_default(std::size_t index) {
  SiteListDraft& list = lists_.at(index);
  list.addresses = list.defaults;
}

bool SitesDraft::changed(std::size_t index) const {
  return lists_.at(index).addresses != lists_.at(index).saved;
}

bool SitesDraft::changed() const {
  for (std::size_t i = 0; i < lists_.size(); ++i)
    if (changed(i)) return true;
  return false;
}

std::vector<KeyChange> SitesDraft::changes() const {
  std::vector<KeyChange> changes;
  for (std::size_t i = 0; i < lists_.size(); ++i) {
    if (!changed(i)) continue;
    const SiteListDraft& list = lists_[i];
    std::optional<std::string> value;
    // A list equal to what lies beneath gets no value, which drops the key so the file stops
    // overriding it. Otherwise the joined list is written. For example, with beneath [a], an
    // edited [a] yields no value, while [b, a] yields "b a".
    if (list.addresses != list.beneath) value = joined(list.addresses);
    changes.push_back({list.section, list.key, std::move(value)});
  }
  return changes;
}

ServiceAddresses SitesDraft::applied_to(ServiceAddresses addresses) const {
  for (const SiteListDraft& list : lists_) {
    // The information page is a single address in ServiceAddresses, not a list keyed under sites.
    if (list.kind == SiteKind::info_page)
      addresses.info_page = list.addresses.front();
    else
      addresses.sites[list.key] = list.addresses;
  }
  return addresses;
}

void SitesDraft::mark_saved() {
  for (SiteListDraft& list : lists_) list.saved = list.addresses;
}

void SitesDraft::revert() {
  for (SiteListDraft& list : lists_) list.addresses = list.saved;
}

}  // namespace trovix
