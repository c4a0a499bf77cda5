// What the benchmarks that trace through the renderer core share: the thread count of an
// all-threads run, and a core with one triangle mesh compiled for tracing.
#pragma once

#include <algorithm>
#include <memory>
#include <thread>

#include <embree3/rtcore.h>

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

// The same triangles in an Embree 3 scene of their own, the peer the core is measured against.
struct EmbreeTriangles {
    explicit EmbreeTriangles(const LumoUtils::TriangleMesh& m) {
        device = rtcNewDevice(nullptr);
        scene = rtcNewScene(device);
        RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
        auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(
            g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 12, m.vertices.size()));
        for (std::size_t i = 0; i < m.vertices.size(); ++i) {
            v[3 * i] = m.vertices[i].x;
            v[3 * i + 1] = m.vertices[i].y;
            v[3 * i + 2] = m.vertices[i].z;
        }
        auto* f = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
            g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 12, m.faces.size()));
        for (std::size_t i = 0; i < m.faces.size(); ++i)
            for (int k = 0; k < 3; ++k)
                f[3 * i + std::size_t(k)] = unsigned(m.faces[i][std::size_t(k)]);
        rtcCommitGeometry(g);
        rtcAttachGeometry(scene, g);
        rtcReleaseGeometry(g);
        rtcCommitScene(scene);
    }
    ~EmbreeTriangles() {
        rtcReleaseScene(scene);
        rtcReleaseDevice(device);
    }
    EmbreeTriangles(const EmbreeTriangles&) = delete;
    EmbreeTriangles& operator=(const EmbreeTriangles&) = delete;
    RTCDevice device;
    RTCScene scene;
};

}  // namespace bench
