// What the benchmarks that trace through the renderer core share: the thread count of an
// all-threads run, and a core with one triangle mesh compiled for tracing.
#pragma once

#include <algorithm>
#include <memory>
#include <thread>

#include "lumocore/core.h"

namespace bench {

inline int allThreads() {
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

// A core whose scene is the mesh alone, built for every thread of the machine.
inline std::unique_ptr<LumoUtils::LumoCore> compiledCore(const LumoUtils::TriangleMesh& mesh) {
    auto core = std::make_unique<LumoUtils::LumoCore>();
    core->frameData().renderThreads = allThreads();
    core->beginFrame();
    core->addTriangleMesh(mesh);
    core->compileScene();
    return core;
}

}  // namespace bench
