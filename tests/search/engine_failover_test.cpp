// Failover over an engine's mirror list, against the site simulator: a first
// address that refuses, answers 503 or redirects to a dead host leaves the
// search running on the second with the rows and log of a search on it alone.
#include <algorithm>

#include "search/engine_fixture.h"
#include "search/engine_sites.h"
#include "sites/site_failover.h"
#include "support/simulator_requests.h"
#include "web/request_scope.h"

namespace trovix::testing {
namespace {

class SiteFailover : public EngineTest {
 protected:
  void SetUp() override {
    forget_working_sites();
    saved_ = addresses_;
  }
  void TearDown() override {
    addresses_ = saved_;
    forget_working_sites();
  }

  // A dead address in the shape of the engine's site on the simulator: the
  // same path (with or without the trailing "/" the engine joins paths
  // after) on `base`.
  std::string shaped(const EngineRow& engine, const std::string& base) const {
    const std::string real = real_site(engine);
    return base + real.substr(real.find('/', real.find("//") + 2));
  }

  // The engine's own site on the simulator.
  std::string real_site(const EngineRow& engine) const {
    return engine_sites(saved_, engine).front();
  }

  static std::vector<std::string> take_requests() { return testing::take_requests(*sim_); }

  static std::vector<std::vector<std::string>> cells(const EngineRun& run) {
    std::vector<std::vector<std::string>> all;
    for (int row = 0; row < run.rows(); ++row) {
      all.emplace_back();
      for (int column = 0; column < run.list.column_count(); ++column)
        all.back().push_back(run.cell(row, column));
    }
    return all;
  }

  ServiceAddresses saved_;
};

TEST_F(SiteFailover, ABrokenFirstAddressGivesTheSecondOnesSearch) {
  const std::string http = sim_->http_base();
  const std::string dead_modes[] = {"http://127.0.0.1:1", http + "/moved/down",
                                    http + "/moved/dead-redirect"};
  for (const EngineRow* engine : program_engines().offered()) {
    const std::string real = real_site(*engine);
    use_sites(*engine, {real});
    const auto alone = run(*engine, "a45");
    ASSERT_GT(alone->rows(), 0) << engine->services_key;
    for (const std::string& dead_base : dead_modes) {
      SCOPED_TRACE(dead_base + " " + std::string(engine->services_key));
      forget_working_sites();
      use_sites(*engine, {shaped(*engine, dead_base), real});
      const auto mirrored = run(*engine, "a45");
      EXPECT_EQ(mirrored->log, alone->log);
      EXPECT_EQ(cells(*mirrored), cells(*alone));
      EXPECT_EQ(mirrored->outcome.ending, alone->outcome.ending);
    }
  }
}

TEST_F(SiteFailover, AFirstAddressThatStallsPastTheTimeOutIsLeft) {
  ScopedRequestScope short_time_out({.default_timeout_seconds = 1});
  const std::string real = real_site(kEngine2Row);
  use_sites(kEngine2Row, {real});
  const auto alone = run(kEngine2Row, "a45");
  use_sites(kEngine2Row, {shaped(kEngine2Row, sim_->http_base() + "/moved/stall"), real});
  const auto mirrored = run(kEngine2Row, "a45");
  EXPECT_EQ(mirrored->log, alone->log);
  EXPECT_EQ(cells(*mirrored), cells(*alone));
}

TEST_F(SiteFailover, AllDeadEndsAsADeadSingleSiteAndNothingUnlistedIsTried) {
  const std::string http = sim_->http_base();
  for (const EngineRow* engine : {&kEngine1Row, &kEngine2Row, &kEngine6Row}) {
    SCOPED_TRACE(engine->services_key);
    use_sites(*engine, {shaped(*engine, "http://127.0.0.1:1")});
    const auto alone = run(*engine, "a45");
    use_sites(*engine, {shaped(*engine, http + "/moved/down"),
                        shaped(*engine, http + "/moved/dead-redirect"),
                        shaped(*engine, "http://127.0.0.1:1")});
    const auto mirrored = run(*engine, "a45");
    EXPECT_EQ(mirrored->log, alone->log);
    EXPECT_EQ(cells(*mirrored), cells(*alone));
    EXPECT_EQ(mirrored->outcome.ending, SearchEnding::site_lost);
    // Only the listed addresses were asked; the redirect's target is not ours.
    for (const std::string& request : mirrored->requests)
      EXPECT_NE(request.find("/moved/"), std::string::npos) << request;
  }
}

TEST_F(SiteFailover, TheAddressThatAnsweredIsTriedFirstNextTime) {
  const std::string http = sim_->http_base();
  use_sites(kEngine2Row, {shaped(kEngine2Row, http + "/moved/down"), real_site(kEngine2Row)});
  run(kEngine2Row, "a5");
  const std::vector<std::string> requests = run(kEngine2Row, "a5")->requests;
  ASSERT_FALSE(requests.empty());
  EXPECT_TRUE(std::none_of(requests.begin(), requests.end(), [](const std::string& r) {
    return r.find("/moved/") != std::string::npos;
  }));
}

TEST_F(SiteFailover, ASingleAddressMakesExactlyTheRequestsItMadeBefore) {
  // Engine 3 reads the count from its first page and lists it as page 1.
  use_sites(kEngine3Row, {real_site(kEngine3Row)});
  EXPECT_EQ(
      run(kEngine3Row, "a12")->requests,
      (std::vector<std::string>{"GET /e3/search/a12/1-1.html", "GET /e3/search/a12/2-1.html"}));
}

}  // namespace
}  // namespace trovix::testing
