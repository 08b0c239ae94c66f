// A test fixture with a started NullEngine as the process's engine module.
#pragma once

#include <gtest/gtest.h>

#include "core/module.h"
#include "render/engine.h"
#include "render/null_engine.h"

class NullEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = static_cast<NullEngine*>(CreateModule<Engine, NullEngine>(nullptr, nullptr));
    ASSERT_TRUE(engine_->InitEngine(EngineSettings{}));
  }
  void TearDown() override {
    engine_->StopEngine();
    ReleaseModule<Engine>();
  }

  NullEngine* engine_ = nullptr;
};
