// Tests that build scenes: each starts and ends with an empty scene, the host's own classes
// registered.
#pragma once

#include <gtest/gtest.h>

#include "host/builtin_classes.h"
#include "host/interface.h"

class SceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        host::registerBuiltinClasses();
        ip()->ResetScene();
    }
    void TearDown() override { ip()->ResetScene(); }
    static Interface* ip() { return GetCOREInterface(); }
};
