// libFuzzer target: arbitrary bytes loaded as a scene file with every deliverable of the build
// registered, so each class's Load and the loader's checks see hostile input; a scene that
// loads is walked as a render would begin and saved again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_host.h"
#include "host/scene_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lumofuzz::loadHost();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Interface* ip = GetCOREInterface();
    std::string error;
    if (host::LoadScene(ip, data, size, error)) {
        lumofuzz::touchScene(ip);
        host::SaveScene(ip);
    }
    ip->ResetScene();
    return 0;
}
