// The placeholder a site's list starts with gives way to the first address
// the user adds, and only then: a list with a real address keeps every one.
#include "sites/sites_draft.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sites/sites_fixture.h"

namespace trovix {
namespace {

using Addresses = std::vector<std::string>;

TEST(SitesDraftPlaceholder, TheFirstAddedAddressReplacesOnlyALonePlaceholder) {
  const ServiceAddresses defaults = testing::six_site_defaults();
  ServiceAddresses in_effect = defaults;
  const std::string placeholder1 = defaults.site_addresses("engine1").front();
  in_effect.sites["engine1"] = {placeholder1, "http://kept.example/"};
  in_effect.sites["engine2"] = {"http://two.example/"};
  SitesDraft draft(testing::six_draft_sites(), in_effect, defaults);
  const std::string placeholder3 = draft.list(2).defaults.front();

  const struct {
    std::size_t list;
    Addresses after;
  } cases[] = {
      // Beside a real address the placeholder is the user's choice: it stays.
      {0, {placeholder1, "http://kept.example/", "http://new.example/"}},
      {1, {"http://two.example/", "http://new.example/"}},
      // Alone, it is replaced; the engine 3 site joins without a trailing "/".
      {2, {"http://new.example"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_FALSE(draft.add(c.list, "http://new.example/"));
    EXPECT_EQ(draft.list(c.list).addresses, c.after);
  }
  // Adding the placeholder itself is refused as already listed, and the
  // list as restored is replaced again.
  draft.restore_default(2);
  EXPECT_TRUE(draft.add(2, placeholder3));
  EXPECT_EQ(draft.list(2).addresses, Addresses{placeholder3});
  EXPECT_FALSE(draft.add(2, "http://again.example"));
  EXPECT_EQ(draft.list(2).addresses, Addresses{"http://again.example"});
  EXPECT_EQ(draft.changes().back().value, "http://again.example");
}

TEST(SitesDraftPlaceholder, RealBuiltInSitesStayWhenOneIsAddedAndAllComeBackOnRestore) {
  // Engines defined as data name their own sites, mirrors included.
  const std::vector<DraftSite> defined{
      {"solo", "一个站点", "http://s.example/", {}, false},
      {"mirrored", "两个站点", "http://a.example/", {"http://b.example/"}, false}};
  const Addresses mirrored{"http://a.example/", "http://b.example/"};
  ServiceAddresses in_effect;
  in_effect.sites["solo"] = {"http://s.example/"};
  in_effect.sites["mirrored"] = mirrored;
  SitesDraft draft(defined, in_effect, ServiceAddresses{});
  EXPECT_EQ(draft.list(1).defaults, mirrored);

  for (std::size_t list : {0u, 1u}) {
    SCOPED_TRACE(list);
    EXPECT_FALSE(draft.list(list).placeholder);
    Addresses after = draft.list(list).addresses;
    after.push_back("http://c.example/");
    EXPECT_FALSE(draft.add(list, "http://c.example/"));
    EXPECT_EQ(draft.list(list).addresses, after);
    EXPECT_FALSE(draft.remove(list, 0));
    draft.restore_default(list);
    EXPECT_EQ(draft.list(list).addresses, draft.list(list).defaults);
  }
  EXPECT_EQ(draft.list(1).addresses, mirrored);
}

}  // namespace
}  // namespace trovix
