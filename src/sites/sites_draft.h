// The site lists as the sites page edits them before they are saved: one
// list per site of [sites] and one for the program's information page, each
// checked as it is edited, and the services-file changes that make the file
// say what the lists say. No Qt here.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "sites/service_addresses.h"
#include "sites/services_edit.h"

namespace trovix {

// A site of [sites] whose list the draft holds: its key ("engine1" …), its
// caption (UTF-8) and its built-in address.
struct DraftSite {
  std::string key;
  std::string caption;
  std::string default_site;
  std::vector<std::string> more_defaults{};  // built-in mirrors after default_site
  // True when the built-in address only stands in for a site still to be set
  // (the program's engines); false when the built-in addresses are real (an
  // engine defined as data names its own sites).
  bool placeholder = true;
};

struct SiteListDraft {
  SiteKind kind = SiteKind::engine;
  std::string section;  // "sites" or "server"
  std::string key;      // the site's key in [sites] ("engine1" …) or "info_page"
  std::string caption;  // UTF-8: the site's caption, or the information page's name
  // A site's built-in address: added addresses end with "/" exactly when it
  // does; empty for the information page, whose address is kept as written.
  std::string joins_like;
  std::size_t max_count = kMaxSitesPerList;
  std::vector<std::string> addresses;  // as edited
  std::vector<std::string> saved;      // as the program uses them now
  std::vector<std::string> defaults;   // the built-in ones ("恢复默认")
  std::vector<std::string> beneath;    // what applies when the file leaves the key out
  bool placeholder = false;            // `defaults` only stand in for a site still to be set
};

class SitesDraft {
 public:
  // `in_effect`: the addresses the program uses; `beneath`: those it would use
  // if the file being edited named no site (the defaults, and the per-user
  // file under a --services file).
  // One list per site of `sites`, in their order, then the information page's.
  SitesDraft(const std::vector<DraftSite>& sites, const ServiceAddresses& in_effect,
             const ServiceAddresses& beneath);

  std::size_t size() const { return lists_.size(); }
  const SiteListDraft& list(std::size_t index) const { return lists_.at(index); }

  // Each returns why the edit was refused (UTF-8), or nothing when it was made.
  // Addresses are trimmed and written as the site's built-in address is. An
  // address added to a site's list that holds only its built-in placeholder
  // replaces the placeholder (real built-in addresses stay).
  std::optional<std::string> add(std::size_t index, std::string_view text);
  std::optional<std::string> edit(std::size_t index, std::size_t row, std::string_view text);
  std::optional<std::string> remove(std::size_t index, std::size_t row);
  // Swaps the row with its neighbour above (-1) or below (+1); false at an end.
  bool move(std::size_t index, std::size_t row, int direction);
  void restore_default(std::size_t index);

  bool changed() const;
  bool changed(std::size_t index) const;
  // The keys to write so that the file, loaded over what lies beneath it,
  // gives the edited lists: a list equal to what lies beneath loses its key.
  // Lists that were not changed are not touched.
  std::vector<KeyChange> changes() const;
  // `addresses` with the edited lists in place of its own.
  ServiceAddresses applied_to(ServiceAddresses addresses) const;
  // After a save: the edited lists are what the program uses now.
  void mark_saved();
  // Every list back to what the program uses (its edits dropped).
  void revert();

 private:
  std::optional<std::string> refusal(const SiteListDraft& list, std::string_view text,
                                     std::optional<std::size_t> replacing, std::string& site) const;
  std::vector<SiteListDraft> lists_;
};

}  // namespace trovix
