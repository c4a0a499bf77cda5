// The physical camera's hot paths against their peers:
// - camera rays through getScreenRayBundle (one thread and all) for a pinhole set-up, depth of
//   field with blades and vignetting, three motion samples, and a lens file, against the
//   straightforward form of the same steps (five rays each blended and built from scratch);
// - distortPixel over a 3840 x 2160 image against OpenCV's initUndistortRectifyMap (k1, k2);
// - a measured profile's init (read and fit, 220 simplex steps) with 500 and 5,000 points
//   against GSL's nmsimplex2 minimising the same error from the same start for 220 iterations.
#include <benchmark/benchmark.h>
#include <gsl/gsl_multimin.h>

#include <opencv2/calib3d.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "lumocore/core.h"
#include "measured_distortion.h"
#include "physical_camera_sampler.h"

namespace {

using namespace LumoUtils;

// A camera of fixed settings whose focus moves over the shutter, so that blends do work.
class BenchCamera : public PhysicalCameraSampler {
  public:
    // Starts from the fixed settings each time and moves the focus with t: 200 becomes 200.8 at t
    // = 80, the shutter's close. A non-zero f replaces the focal length, so the values derived
    // from it are worked out afterwards.
    void fillCameraParams(double t, PhysicalCameraParams& out, LumoCore*, float f) override {
        out = base;
        out.focusDistance = base.focusDistance + float(t) * 0.01f;
        if (f != 0)
            out.focalLength = out.focalLengthMm = f;
        out.apertureDiameter = out.focalLength / out.fNumber;
        // The thin-lens equation: focus 200 and focal length 40 give 8000 / 160 = 50. The focus
        // must lie beyond the focal length, or the result is infinite or negative.
        out.imageDistance =
            out.focusDistance * out.focalLength / (out.focusDistance - out.focalLength);
    }
    int getCameraType() override { return 0; }
    int getClipMode() override { return 0; }
    float getClipNear(double) override { return 0; }
    float getClipFar(double) override { return 0; }
    float getTicksPerFrame() override { return 160; }
    // One unit is a millimetre, which is why focalLength and focalLengthMm can hold the same
    // number.
    float getMetersPerUnit() override { return 0.001f; }
    PhysicalCameraParams base;
};

// The values are passed as benchmark arguments and index kNames in BM_CameraRays, so the order of
// both must match.
enum Setup { kPinhole, kBokeh, kMotion, kLensFile };

// Owns the core and the camera for one set-up. The camera is declared second, so it goes before
// the core it was given.
struct Rig {
    explicit Rig(Setup s) {
        PhysicalCameraParams& p = camera.base;
        p.filmWidth = 36;
        p.focalLength = p.focalLengthMm = 40;
        p.focusDistance = 200;
        p.fNumber = 2;
        p.vignettingAmount = 0;
        FrameData& fd = core.frameData();
        CameraData& cam = core.cameraData();
        cam.imageWidth = 640;
        cam.imageHeight = 480;
        // Half of the 160 ticks in a frame.
        cam.shutterClose = 80;
        if (s == kBokeh) {
            p.blades = 6;
            p.vignettingAmount = 1;
            core.sequenceSettings().depthOfField = true;
        } else if (s == kMotion) {
            fd.motionBlur = true;
            fd.geometrySamples = 3;
        } else if (s == kLensFile) {
            p.distortionType = PhysicalCameraParams::kLensFile;
            // Joined by the compiler as adjacent literals, so LUMO_SOURCE_ROOT has to be a string
            // literal.
            p.lensFilePath = LUMO_SOURCE_ROOT "/scenes/lens/barrel.lxlens";
        }
        // Comes last, so the camera begins the frame with all the settings above in place.
        camera.frameBegin(&core);
    }
    LumoCore core;
    BenchCamera camera;
};

// Bundles of 64 rays along image rows; straightforward: each ray and its four neighbours
// built separately through the camera record, one step after another, per ray.
void traceRows(Rig& rig, int y0, int y1, bool straightforward, float& result) {
    float sink = 0;  // local: threads' results apart, so no cache line is shared
    // Without depth of field the render loop asks for the aperture's centre.
    const bool dof = rig.core.sequenceSettings().depthOfField;
    CameraRayBundle b;
    // A row of 640 pixels is exactly ten bundles of 64, so no bundle is ever part full.
    double x[kCameraBundleSize], y[kCameraBundleSize];
    float u[kCameraBundleSize], v[kCameraBundleSize];
    for (int row = y0; row < y1; ++row)
        for (int x0 = 0; x0 < 640; x0 += kCameraBundleSize) {
            b.count = kCameraBundleSize;
            for (int i = 0; i < kCameraBundleSize; ++i) {
                x[i] = x0 + i + 0.5;
                y[i] = row + 0.5;
                // 37 and 11 are odd and so share no factor with 64: each of u and v takes all 64
                // steps once per bundle, in different orders. Ray 2 gets 10/64 and 22/64.
                u[i] = dof ? float((i * 37) % 64) / 64 : 0;
                v[i] = dof ? float((i * 11) % 64) / 64 : 0;
                // Times run from 0 to 63/64, so every ray of a bundle needs its own blend of the
                // moving focus.
                b.time[i] = float(i) / kCameraBundleSize;
            }
            if (!straightforward) {
                rig.camera.getScreenRayBundle(b, x, y, u, v);
                // Reading a direction and a derivative keeps the results in use, so the work
                // cannot be dropped.
                sink += b.dir[2][7] + b.derivatives[6][9];
                continue;
            }
            for (int i = 0; i < kCameraBundleSize; ++i) {
                // The centre and four neighbours a hundredth of a pixel away, the rays from which
                // derivatives can be taken. Only the centre ray asks for a colour.
                const double d[5][2] = {{0, 0}, {-0.01, 0}, {0.01, 0}, {0, -0.01}, {0, 0.01}};
                float colour[3] = {1, 1, 1};
                for (int k = 0; k < 5; ++k) {
                    int valid = 1;
                    RayRecord r = rig.camera.screenRayWorld(
                        x[i] + d[k][0], y[i] + d[k][1], u[i], v[i], b.time[i], &valid,
                        k == 0 ? colour : nullptr, nullptr, nullptr);
                    sink += r.dir[2];
                }
            }
        }
    result = sink;
}

// The arguments are the set-up, bundles or straightforward, and one thread or all. The rig is
// built once before timing, while the threads are started and joined in every timed iteration.
void BM_CameraRays(benchmark::State& state) {
    Rig rig(Setup(state.range(0)));
    bool straightforward = state.range(1) != 0;
    int threads = state.range(2) ? int(std::thread::hardware_concurrency()) : 1;
    float sink = 0;
    for (auto _ : state) {
        std::vector<std::thread> pool;
        std::vector<float> sinks(threads);
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&, t] {
                // Each band ends where the next begins, so integer division loses no row: with
                // seven threads the first two are 0 to 68 and 68 to 137, and the last ends at 480.
                traceRows(rig, 480 * t / threads, 480 * (t + 1) / threads, straightforward,
                          sinks[t]);
            });
        for (auto& t : pool)
            t.join();
        for (float s : sinks)
            sink += s;
    }
    benchmark::DoNotOptimize(sink);
    // Counts camera samples, 307,200 per pass. The straightforward form's five rays count as one,
    // so both forms compare directly.
    state.SetItemsProcessed(state.iterations() * 640 * 480);
    static const char* kNames[] = {"pinhole", "dof+blades+vignetting", "3 motion samples",
                                   "lens file"};
    state.SetLabel(std::string(kNames[state.range(0)]) +
                   (straightforward ? ", straightforward" : ", bundles") +
                   (threads > 1 ? ", all threads" : ", one thread"));
}
BENCHMARK(BM_CameraRays)
    ->ArgsProduct({{kPinhole, kBokeh, kMotion, kLensFile}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

constexpr int kUhdW = 3840, kUhdH = 2160;

void BM_DistortPixel(benchmark::State& state) {
    MeasuredCameraDistortion lens;
    lens.setImageSize(kUhdW, kUhdH);
    LensCoefficients c;
    c.k1 = 0.1;
    c.k2 = -0.02;
    // Both coordinates are stored as floats, so the loop writes the same kind of output as the
    // OpenCV maps.
    std::vector<float> mapX(std::size_t(kUhdW) * kUhdH), mapY(mapX.size());
    for (auto _ : state) {
        for (int y = 0; y < kUhdH; ++y)
            for (int x = 0; x < kUhdW; ++x) {
                double in[2] = {double(x), double(y)}, out[2];
                lens.distortPixel(out, in, c);
                mapX[std::size_t(y) * kUhdW + x] = float(out[0]);
                mapY[std::size_t(y) * kUhdW + x] = float(out[1]);
            }
        benchmark::DoNotOptimize(mapX.data());
    }
    state.SetItemsProcessed(state.iterations() * kUhdW * kUhdH);
}
BENCHMARK(BM_DistortPixel)->Unit(benchmark::kMillisecond);

void BM_OpenCVUndistortMap(benchmark::State& state) {
    // One thread, because the distortPixel loop it is compared with runs on one.
    cv::setNumThreads(1);
    // Half the diagonal serves as focal length, about 2203 pixels, so the corner has radius 1 in
    // the units in which k1 and k2 apply.
    double half = std::hypot(kUhdW / 2.0, kUhdH / 2.0);
    cv::Mat K = (cv::Mat_<double>(3, 3) << half, 0, kUhdW / 2.0, 0, half, kUhdH / 2.0, 0, 0, 1);
    cv::Mat D = (cv::Mat_<double>(1, 4) << 0.1, -0.02, 0, 0);
    cv::Mat map1, map2;
    for (auto _ : state) {
        // The empty matrix means no rotation, and K as the new camera matrix keeps the scale,
        // leaving distortion alone. CV_32FC1 asks for separate float maps for x and y.
        cv::initUndistortRectifyMap(K, D, cv::Mat(), K, cv::Size(kUhdW, kUhdH), CV_32FC1, map1,
                                    map2);
        benchmark::DoNotOptimize(map1.data);
    }
    state.SetItemsProcessed(state.iterations() * kUhdW * kUhdH);
}
BENCHMARK(BM_OpenCVUndistortMap)->Unit(benchmark::kMillisecond);

// A measured grid of about n points of a lens with k1 0.05 and k2 -0.01, written once.
std::string profileFile(int n) {
    std::string path = "/tmp/lumo_camera_bench_" + std::to_string(n) + ".lensprofile";
    std::FILE* f = std::fopen(path.c_str(), "w");
    // The grid is 2 half + 1 points a side, so the count only comes near n: 500 gives 23 x 23 =
    // 529 and 5,000 gives 71 x 71 = 5,041. n must be at least 4, or half is 0 and the divisions
    // below fail.
    int side = int(std::sqrt(double(n)));
    int half = side / 2;
    std::fprintf(f,
                 "LensProfile 1\nFormat: 0 0 640 480\nData: X Y scrPosX scrPosY dstPosX dstPosY\n");
    LensCoefficients lens;
    lens.k1 = 0.05;
    lens.k2 = -0.01;
    for (int y = -half; y <= half; ++y)
        for (int x = -half; x <= half; ++x) {
            // Source points reach 0.8 and 0.6, a radius of 1 at the corner. Multiplied by 400,
            // half the diagonal of 640 x 480, and shifted to the centre, they span the image
            // exactly. The distorted point is computed from the source point, so the true
            // coefficients are known.
            double s[2] = {0.8 * x / half, 0.6 * y / half}, d[2];
            applyDistortionModel(d, s, lens);
            std::fprintf(f, "%d %d %.9f %.9f %.9f %.9f\n", x, y, s[0] * 400 + 320, s[1] * 400 + 240,
                         d[0] * 400 + 320, d[1] * 400 + 240);
        }
    std::fclose(f);
    return path;
}

void BM_ProfileInit(benchmark::State& state) {
    std::string path = profileFile(int(state.range(0)));
    double error = 0;
    int points = 0;
    for (auto _ : state) {
        MeasuredCameraDistortion lens;
        ErrorHandle err = lens.init(path.c_str());
        releaseErrorRecord(err);
        Table<LensProfilePoint> p(100);
        // The points are read again only to report their count and the error left by the fit, so
        // that stays off the clock.
        state.PauseTiming();
        releaseErrorRecord(err = lens.readLensProfile(path.c_str(), p));
        points = p.count();
        error = lens.fitError(p, lens.coefficients);
        state.ResumeTiming();
    }
    state.counters["points"] = points;
    state.counters["error"] = error;
    // An inverted rate is time divided by the count: seconds per simplex step, taking 220 steps
    // per fit. Reading the file is spread over the steps here, which BM_ProfileFit avoids.
    state.counters["per_iteration_us"] = benchmark::Counter(
        state.iterations() * 220.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
        benchmark::Counter::kIs1000);
}
BENCHMARK(BM_ProfileInit)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// The fit alone on points read once: the same work per iteration as the GSL run below.
void BM_ProfileFit(benchmark::State& state) {
    std::string path = profileFile(int(state.range(0)));
    MeasuredCameraDistortion lens;
    Table<LensProfilePoint> points(100);
    ErrorHandle err = lens.readLensProfile(path.c_str(), points);
    releaseErrorRecord(err);
    double error = 0;
    for (auto _ : state) {
        // Without this reset, every iteration after the first would start from coefficients
        // already fitted.
        lens.coefficients.setIdentity();
        lens.fitDistortionModel(points);
        error = lens.fitError(points, lens.coefficients);
    }
    state.counters["points"] = points.count();
    state.counters["error"] = error;
    state.counters["per_iteration_us"] = benchmark::Counter(
        state.iterations() * 220.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
        benchmark::Counter::kIs1000);
}
BENCHMARK(BM_ProfileFit)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// Borrowed pointers, passed through GSL's untyped parameter; both objects must outlive the
// minimiser.
struct GslData {
    MeasuredCameraDistortion* lens;
    Table<LensProfilePoint>* points;
};

// Copies GSL's vector into coefficients and calls the same fitError that measures the other fits,
// so the errors reported can be compared.
double gslError(const gsl_vector* x, void* params) {
    auto* d = static_cast<GslData*>(params);
    LensCoefficients c;
    for (int k = 0; k < 6; ++k)
        c[k] = gsl_vector_get(x, k);
    return d->lens->fitError(*d->points, c);
}

void BM_GslSimplex(benchmark::State& state) {
    std::string path = profileFile(int(state.range(0)));
    MeasuredCameraDistortion lens;
    Table<LensProfilePoint> points(100);
    ErrorHandle err = lens.readLensProfile(path.c_str(), points);
    releaseErrorRecord(err);
    GslData data{&lens, &points};
    gsl_multimin_function fn{gslError, 6, &data};
    gsl_vector* start = gsl_vector_alloc(6);
    gsl_vector* step = gsl_vector_alloc(6);
    // The first simplex is the start point plus one point moved by each of these steps, seven
    // vertices for six coefficients.
    const double kStep[6] = {0.5, 0.5, 0.2, 0.1, 0.2, 0.2};
    double error = 0;
    for (auto _ : state) {
        LensCoefficients identity;
        for (int k = 0; k < 6; ++k) {
            gsl_vector_set(start, k, identity[k]);
            gsl_vector_set(step, k, kStep[k]);
        }
        // A new minimiser per iteration, so its allocation and first evaluations are timed; the
        // two vectors are only refilled.
        gsl_multimin_fminimizer* s =
            gsl_multimin_fminimizer_alloc(gsl_multimin_fminimizer_nmsimplex2, 6);
        gsl_multimin_fminimizer_set(s, &fn, start, step);
        // A fixed number of steps with no test for convergence, so every run does comparable work.
        for (int i = 0; i < 220; ++i)
            gsl_multimin_fminimizer_iterate(s);
        // Read before the free, since the value lives in the minimiser.
        error = s->fval;
        gsl_multimin_fminimizer_free(s);
    }
    gsl_vector_free(start);
    gsl_vector_free(step);
    state.counters["points"] = points.count();
    state.counters["error"] = error;
    state.counters["per_iteration_us"] = benchmark::Counter(
        state.iterations() * 220.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
        benchmark::Counter::kIs1000);
}
BENCHMARK(BM_GslSimplex)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
