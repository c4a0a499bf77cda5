#include "lumocore/render_loop.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lumocore/core.h"
#include "lumocore/render_elements.h"

namespace LumoUtils {

namespace {

// Holds every render thread still between tiles while one of them collapses lazy geometry:
// no ray is in flight then, so no thread can hold a pointer into what is freed.
class CollapseGate {
  public:
    CollapseGate(DynamicPrimitiveServer& server, int threads) : server_(server), active_(threads) {}

    bool wanted() const { return wanted_.load(std::memory_order_relaxed); }

    void request() { wanted_.store(true, std::memory_order_relaxed); }

    // Between tiles: wait for the others, and collapse when this thread is the last to arrive.
    void arrive(int thread) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!wanted_.load())
            return;
        std::uint64_t generation = generation_;
        ++waiting_;
        if (waiting_ == active_) {
            run(thread);
            return;
        }
        cv_.wait(lock, [&] { return generation_ != generation; });
    }

    // A thread with no tiles left stops counting; if the others all wait, it collapses.
    void leave(int thread) {
        std::unique_lock<std::mutex> lock(mutex_);
        --active_;
        if (wanted_.load() && active_ > 0 && waiting_ == active_)
            run(thread);
        else if (active_ == 0 && wanted_.load())
            run(thread);
    }

  private:
    void run(int thread) {
        server_.collapseToBudget(thread);
        wanted_.store(false);
        waiting_ = 0;
        ++generation_;
        cv_.notify_all();
    }

    DynamicPrimitiveServer& server_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::atomic<bool> wanted_{false};
    int active_;
    int waiting_ = 0;
    std::uint64_t generation_ = 0;
};

struct Tile {
    int x0, y0, x1, y1;
};

// One primary sample's camera ray, with the sample stream as it stands after the camera's
// draws: shading goes on drawing from there, so a sample's numbers are the same whether its
// ray came alone or in a bundle.
struct CameraRay {
    RayRecord ray;
    RayDifferentials diffs;
    Color colour;
    SampleStream samples;
    bool ok = false;
};

void setDifferentials(const float* d, int stride, RayDifferentials& diffs) {
    Point3* out[4] = {&diffs.dOdx, &diffs.dOdy, &diffs.dDdx, &diffs.dDdy};
    for (int k = 0; k < 4; ++k)
        *out[k] = Point3(d[(3 * k) * stride], d[(3 * k + 1) * stride], d[(3 * k + 2) * stride]);
}

// The camera rays of one tile row, pixel by pixel and sample by sample: one at a time, or, for
// a camera that asks for bundles, kCameraBundleSize at a time in the same order.
class CameraRaySource {
  public:
    CameraRaySource(LumoCamera& camera, const LumoCore& core, int spp, int x0, int x1, int y)
        : camera_(camera),
          spp_(spp),
          x1_(x1),
          y_(y),
          frameSeed_(std::uint64_t(core.frameData().frameNumber)),
          motionBlur_(core.isMotionBlur()),
          depthOfField_(core.sequenceSettings().depthOfField),
          bundles_(camera.wantsRayBundles() != 0),
          nextX_(x0) {}

    // The ray of sample s of pixel x, asked for in row order.
    const CameraRay& get(int x, int s) {
        if (!bundles_) {
            Input in = draw(x, s);
            single_.samples = in.samples;
            double nearT = 0, farT = std::numeric_limits<double>::infinity();
            float d[12], colour[3] = {1, 1, 1};
            single_.ok = camera_.getScreenRay(in.x, in.y, in.time, in.u, in.v, single_.ray, &nearT,
                                              &farT, d, colour) != 0;
            single_.colour = Color(colour[0], colour[1], colour[2]);
            if (single_.ok) {
                single_.ray.tmin = nearT;
                single_.ray.tmax = farT;
                setDifferentials(d, 1, single_.diffs);
            }
            return single_;
        }
        if (used_ >= filled_)
            fill();
        return rays_[used_++];
    }

  private:
    struct Input {
        double x, y;
        float u, v, time;
        SampleStream samples;
    };

    Input draw(int x, int s) const {
        SampleStream samples = SampleStream::forPixel(x, y_, s, frameSeed_);
        Input in;
        in.x = float(x) + (spp_ > 1 ? samples.next() : 0.5f);
        in.y = float(y_) + (spp_ > 1 ? samples.next() : 0.5f);
        in.u = samples.next();
        in.v = samples.next();
        in.time = motionBlur_ ? samples.next() : 0.0f;
        // Without depth of field every ray leaves through the centre of the aperture.
        if (!depthOfField_)
            in.u = in.v = 0;
        in.samples = samples;
        return in;
    }

    // The next bundle, from the pixel and sample after the last one handed out.
    void fill() {
        bundle_.count = 0;
        double x[kCameraBundleSize], y[kCameraBundleSize];
        float u[kCameraBundleSize], v[kCameraBundleSize];
        while (bundle_.count < kCameraBundleSize && nextX_ < x1_) {
            int i = bundle_.count++;
            Input in = draw(nextX_, nextS_);
            x[i] = in.x, y[i] = in.y, u[i] = in.u, v[i] = in.v;
            bundle_.time[i] = in.time;
            rays_[i].samples = in.samples;
            if (++nextS_ == spp_)
                nextS_ = 0, ++nextX_;
        }
        camera_.getScreenRayBundle(bundle_, x, y, u, v);
        for (int i = 0; i < bundle_.count; ++i) {
            CameraRay& r = rays_[i];
            r.ok = !(bundle_.nearT[i] == kFailedCameraRay && bundle_.farT[i] == kFailedCameraRay);
            if (!r.ok)
                continue;
            r.ray = RayRecord();
            for (int a = 0; a < 3; ++a) {
                r.ray.origin[a] = bundle_.origin[a][i];
                r.ray.dir[a] = bundle_.dir[a][i];
            }
            r.ray.time = bundle_.time[i];
            r.ray.tmin = bundle_.nearT[i];
            r.ray.tmax = bundle_.farT[i];
            r.colour = Color(bundle_.colour[0][i], bundle_.colour[1][i], bundle_.colour[2][i]);
            setDifferentials(&bundle_.derivatives[0][i], kCameraBundleSize, r.diffs);
        }
        filled_ = bundle_.count;
        used_ = 0;
    }

    LumoCamera& camera_;
    int spp_, x1_, y_;
    std::uint64_t frameSeed_;
    bool motionBlur_, depthOfField_, bundles_;
    CameraRay single_;
    CameraRayBundle bundle_;
    CameraRay rays_[kCameraBundleSize];
    int filled_ = 0, used_ = 0;
    int nextX_, nextS_ = 0;
};

// rowDone is told the pixels of each finished tile row, so a slow tile still shows progress.
template <class RowDone>
void renderTile(LumoCore& core, LumoCamera& camera, const Color& exposure, Framebuffer& image,
                const Tile& tile, int spp, int thread, int contextMode, RowDone&& rowDone) {
    LumoContext& root = core.rootContext(thread);
    ChannelWriter& writer = core.channelWriter(thread);
    int channels = std::min(writer.channelCount(), image.channelCount());
    RenderElementSet* elements =
        contextMode == kContextModePrepass ? nullptr : core.frameData().elements;
    for (int y = tile.y0; y < tile.y1; ++y) {
        CameraRaySource rays(camera, core, spp, tile.x0, tile.x1, y);
        for (int x = tile.x0; x < tile.x1; ++x) {
            AColor sum(0, 0, 0, 0);
            for (int c = 0; c < channels; ++c)
                image.channel(c, x, y) = Color();
            if (elements)
                elements->beginPixel(thread, writer);
            for (int s = 0; s < spp; ++s) {
                const CameraRay& cr = rays.get(x, s);
                root.samples = cr.samples;
                writer.beginSample();
                root.startPath(RayKind::Camera, kRayCamera, kCameraRaySharpness, contextMode, x, y,
                               s);
                // A failed camera ray is a black, transparent sample.
                if (!cr.ok)
                    continue;
                root.ray = cr.ray;
                root.diffs = cr.diffs;
                HitRecord hit;
                if (core.intersectScene(root, hit)) {
                    root.takeHit(1, hit);
                    root.resultColor = Color();
                    root.resultTransparency = Color();
                    if (elements)
                        elements->shadeSample(core, root);
                    else
                        core.shadeHit(root);
                    const Color& c = root.resultColor;
                    const Color& t = root.resultTransparency;
                    float alpha = 1.0f - (t.r + t.g + t.b) / 3.0f;
                    sum = AColor(sum.r + c.r * cr.colour.r, sum.g + c.g * cr.colour.g,
                                 sum.b + c.b * cr.colour.b, sum.a + alpha);
                } else {
                    core.computeEnvironment(root);
                    const Color& c = root.resultColor;
                    sum = AColor(sum.r + c.r * cr.colour.r, sum.g + c.g * cr.colour.g,
                                 sum.b + c.b * cr.colour.b, sum.a);
                }
                for (int c = 0; c < channels; ++c)
                    if (writer.written(c)) {
                        const float* v = writer.value(c);
                        image.channel(c, x, y) += Color(v[0], v[1], v[2]);
                    }
                if (elements)
                    elements->addSample(thread, writer);
            }
            float inv = 1.0f / float(spp);
            image.pixel(x, y) = AColor(sum.r * inv * exposure.r, sum.g * inv * exposure.g,
                                       sum.b * inv * exposure.b, sum.a * inv);
            for (int c = 0; c < channels; ++c)
                image.channel(c, x, y) *= inv;
            // The elements' channels become pixels through their own callbacks.
            if (elements)
                elements->finishPixel(thread, image, x, y);
        }
        rowDone(tile.x1 - tile.x0);
    }
}

}  // namespace

bool renderFrame(LumoCore& core, LumoCamera& camera, Framebuffer& image,
                 const RenderOptions& options) {
    if (image.width() <= 0 || image.height() <= 0) {
        core.progressLog().error("Nothing to render: the image has no pixels");
        return false;
    }
    int spp = std::clamp(options.samplesPerPixel, 1, 1 << 16);
    int tileSize = std::clamp(options.tileSize, 1, 4096);
    std::vector<Tile> tiles;
    for (int y = 0; y < image.height(); y += tileSize)
        for (int x = 0; x < image.width(); x += tileSize)
            tiles.push_back({x, y, std::min(x + tileSize, image.width()),
                             std::min(y + tileSize, image.height())});
    int threads = std::max(1, core.getNumThreads());
    const Color exposure = camera.getExposureMultiplier();
    DynamicPrimitiveServer& server = core.primitiveServer();
    CollapseGate gate(server, threads);
    std::atomic<int> next{0};
    std::mutex progressMutex;
    long long done = 0;
    const long long total = (long long)image.width() * image.height();
    auto rowDone = [&](int pixels) {
        if (!options.progress)
            return;
        std::lock_guard<std::mutex> lock(progressMutex);
        done += pixels;
        options.progress(done, total);
    };
    // A failure inside shading (a pool that cannot grow) stops the render, not the process.
    std::atomic<bool> failed{false};
    std::string failure;
    auto work = [&](int thread) {
        for (;;) {
            int i = next.fetch_add(1);
            if (i >= int(tiles.size()) || failed.load())
                break;
            try {
                renderTile(core, camera, exposure, image, tiles[i], spp, thread,
                           options.contextMode, rowDone);
            } catch (const std::exception& e) {
                std::lock_guard<std::mutex> lock(progressMutex);
                if (!failed.exchange(true))
                    failure = e.what();
                break;
            }
            if (server.overBudget())
                gate.request();
            if (gate.wanted())
                gate.arrive(thread);
        }
        gate.leave(thread);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work, t);
    work(0);
    for (auto& t : pool)
        t.join();
    if (failed) {
        core.progressLog().error("Rendering stopped: %s", failure.c_str());
        return false;
    }
    return true;
}

ProgressFn progressBar(std::FILE* out, const char* label, bool terminal,
                       std::chrono::steady_clock::duration logInterval) {
    int shown = -1;
    auto lastLine = std::chrono::steady_clock::now();
    return [out, label = std::string(label), terminal, shown, lastLine, logInterval](
               long long done, long long total) mutable {
        int percent = total > 0 ? int(std::clamp(done * 100 / total, 0LL, 100LL)) : 100;
        // A log keeps a line per quarter, and one for each percent gained once the interval
        // has passed without a line; a terminal redraws on every percent.
        int step = terminal ? percent : percent / 25 * 25;
        auto now = std::chrono::steady_clock::now();
        if (!terminal && percent > shown && now - lastLine >= logInterval)
            step = percent;
        if (step <= shown || !out)
            return;
        shown = step;
        lastLine = now;
        if (terminal) {
            const int width = 40;
            int filled = percent * width / 100;
            std::fprintf(out, "\r%s [%.*s%*s] %3d%%", label.c_str(), filled,
                         "########################################", width - filled, "", percent);
            if (percent >= 100)
                std::fprintf(out, "\n");
        } else {
            std::fprintf(out, "%s %d%%\n", label.c_str(), step);
        }
        std::fflush(out);
    };
}

ProgressFn stderrProgressBar(const char* label) {
    return progressBar(stderr, label, isatty(fileno(stderr)) != 0);
}

}  // namespace LumoUtils
