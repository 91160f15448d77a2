// One site simulator per test suite: started before the suite's first test
// and stopped after its last. `Base` lets a suite that already derives from a
// fixture of its own (a window fixture, a parameterised test) add it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/sitesim_process.h"

namespace trovix::testing {

template <class Base = ::testing::Test>
class SimulatorSuite : public Base {
 public:
  static void SetUpTestSuite() { sim_ = new SiteSimulator(); }
  static void TearDownTestSuite() {
    delete sim_;
    sim_ = nullptr;
  }

 protected:
  static std::string http(std::string_view path) { return sim_->http_base() + std::string(path); }
  static std::string https(std::string_view path) { return sim_->https_base() + std::string(path); }

  static inline SiteSimulator* sim_ = nullptr;
};

}  // namespace trovix::testing
