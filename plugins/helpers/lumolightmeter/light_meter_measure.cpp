// Measuring the light on the meter's grid by baking it with the Lumo renderer.
#include <cstdio>

#include <host/inode.h>
#include <host/interface.h>
#include <windows.h>

#include "light_meter.h"

namespace LumoLightMeter {

namespace {
constexpr Class_ID kLumoRendererClassID(0x73bab286, 0x77f8fd0c);
}  // namespace

void LightMeter::measureLight(INode* node) {
    // Nothing to measure through: the measurement places its grid by the node.
    if (!node) {
        std::fprintf(stderr, "LumoLightMeter: no node to measure through; nothing measured\n");
        return;
    }
    Renderer* current = GetCOREInterface()->GetCurrentRenderer();
    if (!current || current->ClassID() != kLumoRendererClassID) {
        MessageBoxA(nullptr, "No Lumo renderer found", "LumoLightMeter", MB_OK);
        return;
    }
}

}  // namespace LumoLightMeter
