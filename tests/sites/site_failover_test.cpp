// The failover over a site's addresses, with a first request of the test's
// own and no network: the addresses are tried in order until one answers,
// the one that answered is tried first next time for the same key, and a
// cancelled search tries no further address. (The engines' searches over
// mirror lists are tested with the engines.)
#include "sites/site_failover.h"

#include <gtest/gtest.h>

#include <stop_token>
#include <string>
#include <vector>

#include "web/request_scope.h"

namespace trovix {
namespace {

// Answers on every address without "dead" in it, and notes each address it
// was made to.
struct FakeFirstRequest {
  std::vector<std::string> asked;

  FirstRequestTo to() {
    return [this](const std::string& site) {
      asked.push_back(site);
      FirstExchange exchange;
      exchange.address = site + "first";
      exchange.answered = site.find("dead") == std::string::npos;
      exchange.status = exchange.answered ? "200 OK" : "706 could not connect";
      return exchange;
    };
  }
};

class OpenSite : public ::testing::Test {
 protected:
  void SetUp() override { forget_working_sites(); }
  void TearDown() override { forget_working_sites(); }
};

TEST_F(OpenSite, TriesTheAddressesInOrderUntilOneAnswers) {
  struct Case {
    const char* name;
    std::vector<std::string> sites;
    std::vector<std::string> asked;
    std::string site;  // the one opened
    bool answered;
  };
  const Case cases[] = {
      {"the first answers", {"http://a/", "http://dead-b/"}, {"http://a/"}, "http://a/", true},
      {"the second answers",
       {"http://dead-a/", "http://b/", "http://c/"},
       {"http://dead-a/", "http://b/"},
       "http://b/",
       true},
      {"none answers: the last one tried, with its failure",
       {"http://dead-a/", "http://dead-b/"},
       {"http://dead-a/", "http://dead-b/"},
       "http://dead-b/",
       false},
      {"no address", {}, {}, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    forget_working_sites();
    FakeFirstRequest first;
    const OpenedSite opened = open_site("key", c.sites, first.to());
    EXPECT_EQ(first.asked, c.asked);
    EXPECT_EQ(opened.site, c.site);
    EXPECT_EQ(opened.first.answered, c.answered);
    if (!c.site.empty()) {
      EXPECT_EQ(opened.first.address, c.site + "first");
    }
  }
}

TEST_F(OpenSite, TheAddressThatAnsweredComesFirstNextTimeForItsKeyAlone) {
  const std::vector<std::string> sites = {"http://dead-a/", "http://b/", "http://c/"};
  FakeFirstRequest first;
  open_site("key", sites, first.to());
  first.asked.clear();
  EXPECT_EQ(open_site("key", sites, first.to()).site, "http://b/");
  EXPECT_EQ(first.asked, std::vector<std::string>{"http://b/"});

  // Another key, and a list without the remembered address, start at their first.
  first.asked.clear();
  open_site("other", sites, first.to());
  EXPECT_EQ(first.asked.front(), "http://dead-a/");
  EXPECT_EQ(open_site("key", {"http://c/", "http://d/"}, first.to()).site, "http://c/");

  forget_working_sites();
  first.asked.clear();
  open_site("key", sites, first.to());
  EXPECT_EQ(first.asked.front(), "http://dead-a/");
}

TEST_F(OpenSite, ACancelledSearchTriesNoFurtherAddress) {
  std::stop_source cancel;
  cancel.request_stop();
  ScopedRequestScope cancelled({.cancel = cancel.get_token()});
  FakeFirstRequest first;
  const OpenedSite opened = open_site("key", {"http://dead-a/", "http://b/"}, first.to());
  EXPECT_EQ(first.asked, std::vector<std::string>{"http://dead-a/"});
  EXPECT_EQ(opened.site, "http://dead-a/");
  EXPECT_FALSE(opened.first.answered);
}

}  // namespace
}  // namespace trovix
