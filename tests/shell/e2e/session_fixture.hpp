#pragma once
#include <gtest/gtest.h>

#include "harness.hpp"

namespace e2e {

inline constexpr const char* kEngineReady = "return !!(window.__plotch && window.__plotch.engine)";

// The automation build in a fresh sandbox, its page ready by `ready_script`.
class ShellSession : public ::testing::Test {
 protected:
  virtual const char* ready_script() const { return kEngineReady; }
  void SetUp() override {
    ASSERT_TRUE(driver.start());
    ASSERT_TRUE(driver.wait_for(ready_script(), 60));
  }
  Sandbox sandbox;
  WebDriver driver;
};

}  // namespace e2e
