// libFuzzer target: arbitrary text loaded as a JSON scene with every deliverable of the build
// registered; a scene that loads is walked as a render would begin.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_host.h"
#include "scene_json.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumofuzz::loadHost();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Interface* ip = GetCOREInterface();
    lumohost::RenderSettings settings;
    std::string error;
    if (lumohost::loadSceneJson(std::string(reinterpret_cast<const char*>(data), size), ip,
                                settings, error))
        lumofuzz::touchScene(ip);
    ip->ResetScene();
    return 0;
}
