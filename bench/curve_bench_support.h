// What the hair benchmarks share: threads over a range, the peak memory of a process, timed
// work in a child process of its own, and the established peer they compare with (Embree 3
// flat linear curves built from (x, y, z, radius) points and one index per segment).
#pragma once

#include <embree3/rtcore.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <host/point3.h>
#include <lumocore/ray.h>

#include "tracer_bench_support.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Runs body(thread, first, last) over [0, count) in contiguous chunks on `threads` threads.
template <class F>
void parallelFor(int threads, int count, F body) {
    std::vector<std::thread> pool;
    std::atomic<int> next{0};
    constexpr int kChunk = 1024;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (int first; (first = next.fetch_add(kChunk)) < count;)
                body(t, first, std::min(count, first + kChunk));
        });
    for (auto& th : pool)
        th.join();
}

inline long peakKilobytes() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Seconds and peak memory of work done in a child process.
struct FirstImage {
    double seconds = 0;
    long peakKb = 0;
    long baseKb = 0;  // peak before the timed part began
    long hits = 0;
    double setUpSeconds = 0;  // the part before the first ray (ours: set-up; Embree: build)
};

// Where each first image's time went: before the first ray, and the rays themselves (ours:
// with the lazy expansion they cause).
inline void printFirstImageSplit(const FirstImage& ours, const FirstImage& embree) {
    std::printf(
        "first image: ours set-up %.2f s + expansion and trace %.2f s; Embree build %.2f s "
        "+ trace %.2f s\n",
        ours.setUpSeconds, ours.seconds - ours.setUpSeconds, embree.setUpSeconds,
        embree.seconds - embree.setUpSeconds);
}

template <class F>
FirstImage inChild(F work) {
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        FirstImage r = work();
        r.peakKb = peakKilobytes();
        ssize_t written = write(fds[1], &r, sizeof r);
        _exit(written == ssize_t(sizeof r) ? 0 : 1);
    }
    close(fds[1]);
    FirstImage r;
    if (read(fds[0], &r, sizeof r) != ssize_t(sizeof r))
        r = {};
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return r;
}

// Embree's scene of flat linear curves.
struct EmbreeCurves {
    EmbreeCurves(const std::vector<float>& vertices, const std::vector<unsigned>& segments) {
        device = rtcNewDevice(nullptr);
        scene = rtcNewScene(device);
        RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_FLAT_LINEAR_CURVE);
        std::memcpy(rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT4, 16,
                                            vertices.size() / 4),
                    vertices.data(), vertices.size() * sizeof(float));
        std::memcpy(rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT, 4,
                                            segments.size()),
                    segments.data(), segments.size() * sizeof(unsigned));
        rtcCommitGeometry(g);
        rtcAttachGeometry(scene, g);
        rtcReleaseGeometry(g);
        rtcCommitScene(scene);
    }
    ~EmbreeCurves() {
        rtcReleaseScene(scene);
        rtcReleaseDevice(device);
    }
    EmbreeCurves(const EmbreeCurves&) = delete;
    EmbreeCurves& operator=(const EmbreeCurves&) = delete;

    std::int64_t trace(const std::vector<LumoUtils::RayRecord>& rays, int threads) {
        std::atomic<std::int64_t> hits{0};
        parallelFor(threads, int(rays.size()), [&](int, int first, int last) {
            RTCIntersectContext ctx;
            rtcInitIntersectContext(&ctx);
            std::int64_t h = 0;
            for (int i = first; i < last; ++i) {
                const LumoUtils::RayRecord& r = rays[std::size_t(i)];
                RTCRayHit rh{};
                rh.ray.org_x = float(r.origin[0]);
                rh.ray.org_y = float(r.origin[1]);
                rh.ray.org_z = float(r.origin[2]);
                rh.ray.dir_x = r.dir[0];
                rh.ray.dir_y = r.dir[1];
                rh.ray.dir_z = r.dir[2];
                rh.ray.tnear = 0;
                rh.ray.tfar = 1e30f;
                rh.ray.mask = ~0u;
                rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
                rtcIntersect1(scene, &ctx, &rh);
                h += rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
            }
            hits += h;
        });
        return hits;
    }

    RTCDevice device;
    RTCScene scene;
};

// Camera rays of a side x side image from (0, -40, 0) along +y, 34 degrees across: the view of
// the hair sphere the benchmarks trace.
inline std::vector<LumoUtils::RayRecord> cameraRays(int side) {
    std::vector<LumoUtils::RayRecord> rays(std::size_t(side) * side);
    const float half = std::tan(17.0f * 3.14159265f / 180.0f);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            LumoUtils::RayRecord& ray = rays[std::size_t(y) * side + x];
            ray.origin[0] = 0;
            ray.origin[1] = -40;
            ray.origin[2] = 0;
            float dx = ((x + 0.5f) / side * 2 - 1) * half, dz = (1 - (y + 0.5f) / side * 2) * half;
            float len = std::sqrt(dx * dx + 1 + dz * dz);
            ray.dir[0] = dx / len;
            ray.dir[1] = 1 / len;
            ray.dir[2] = dz / len;
        }
    return rays;
}

// From random points of the sphere of radius `outer` towards random points of the one of radius
// `inner`, both round the origin: rays through a shell of hair in every direction.
inline std::vector<LumoUtils::RayRecord> shellRays(int count, float outer, float inner) {
    std::vector<LumoUtils::RayRecord> rays(static_cast<std::size_t>(count));
    std::mt19937 rng(7);
    std::normal_distribution<float> g;
    auto onSphere = [&](float radius) {
        Point3 p(g(rng), g(rng), g(rng));
        return p.Normalize() * radius;
    };
    for (LumoUtils::RayRecord& ray : rays) {
        Point3 a = onSphere(outer), b = onSphere(inner);
        Point3 d = (b - a).Normalize();
        for (int k = 0; k < 3; ++k) {
            ray.origin[k] = a[k];
            ray.dir[k] = d[k];
        }
    }
    return rays;
}

}  // namespace bench
