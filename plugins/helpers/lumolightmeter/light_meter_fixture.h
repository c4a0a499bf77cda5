// What the meter's tests start from: the module attached as the host attaches it, an empty
// scene and one meter on a node named "meter".
#pragma once

#include <gtest/gtest.h>

#include <host/builtin_classes.h>
#include <host/inode.h>
#include <host/interface.h>
#include <windows.h>

#include "light_meter.h"
#include "plugin_entry.h"

namespace LumoLightMeter {

class MeterFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        host::registerBuiltinClasses();
        DllMain(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr);
        ip()->ResetScene();
        meter = new LightMeter;
        node = ip()->CreateObjectNode(meter);
        node->SetName("meter");
    }
    void TearDown() override { ip()->ResetScene(); }
    static Interface* ip() { return GetCOREInterface(); }
    IParamBlock2* pb() { return meter->pblock2; }
    float value(ParamID id, int i) { return pb()->GetFloat(id, 0, i); }

    LightMeter* meter = nullptr;
    INode* node = nullptr;
};

}  // namespace LumoLightMeter
