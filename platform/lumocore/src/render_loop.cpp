#include "lumocore/render_loop.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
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

// The footprint of a camera ray: how its direction moves from pixel to pixel.
void cameraDifferentials(const CameraRayGenerator& camera, const CameraSample& cs,
                         const RayRecord& ray, RayDifferentials& diffs) {
    diffs = RayDifferentials();
    RayRecord rx, ry;
    CameraSample sx = cs, sy = cs;
    sx.imageX += 1;
    sy.imageY += 1;
    if (!camera.generateRay(sx, rx) || !camera.generateRay(sy, ry))
        return;
    for (int a = 0; a < 3; ++a) {
        diffs.dOdx[a] = float(rx.origin[a] - ray.origin[a]);
        diffs.dOdy[a] = float(ry.origin[a] - ray.origin[a]);
        diffs.dDdx[a] = rx.dir[a] - ray.dir[a];
        diffs.dDdy[a] = ry.dir[a] - ray.dir[a];
    }
}

// rowDone is told the pixels of each finished tile row, so a slow tile still shows progress.
template <class RowDone>
void renderTile(LumoCore& core, const CameraRayGenerator& camera, Framebuffer& image,
                const Tile& tile, int spp, int thread, int contextMode, RowDone&& rowDone) {
    LumoContext& root = core.rootContext(thread);
    ChannelWriter& writer = core.channelWriter(thread);
    int channels = std::min(writer.channelCount(), image.channelCount());
    RenderElementSet* elements =
        contextMode == kContextModePrepass ? nullptr : core.frameData().elements;
    bool motionBlur = core.isMotionBlur();
    for (int y = tile.y0; y < tile.y1; ++y) {
        for (int x = tile.x0; x < tile.x1; ++x) {
            AColor sum(0, 0, 0, 0);
            for (int c = 0; c < channels; ++c)
                image.channel(c, x, y) = Color();
            if (elements)
                elements->beginPixel(thread, writer);
            for (int s = 0; s < spp; ++s) {
                root.samples =
                    SampleStream::forPixel(x, y, s, std::uint64_t(core.frameData().frameNumber));
                CameraSample cs;
                cs.imageX = float(x) + (spp > 1 ? root.samples.next() : 0.5f);
                cs.imageY = float(y) + (spp > 1 ? root.samples.next() : 0.5f);
                cs.lensU = root.samples.next();
                cs.lensV = root.samples.next();
                cs.time = motionBlur ? root.samples.next() : 0.0f;
                writer.beginSample();
                root.kind = RayKind::Camera;
                root.rayDepth = 0;
                root.flags = 0;
                root.mode = contextMode;
                root.rayFlags = kRayCamera;
                root.raySharpness = kCameraRaySharpness;
                root.rayFlags2 = 0;
                root.diffuseLevel = 0;
                root.rayWeight = Color(1, 1, 1);
                root.nestCount = 0;
                root.volumeCount = 0;
                root.pixelX = x;
                root.pixelY = y;
                root.sampleIndex = s;
                root.takeHit(0, HitRecord());
                if (!camera.generateRay(cs, root.ray))
                    continue;
                cameraDifferentials(camera, cs, root.ray, root.diffs);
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
                    sum = AColor(sum.r + c.r, sum.g + c.g, sum.b + c.b, sum.a + alpha);
                } else {
                    core.computeEnvironment(root);
                    const Color& c = root.resultColor;
                    sum = AColor(sum.r + c.r, sum.g + c.g, sum.b + c.b, sum.a);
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
            image.pixel(x, y) = AColor(sum.r * inv, sum.g * inv, sum.b * inv, sum.a * inv);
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

bool renderFrame(LumoCore& core, const CameraRayGenerator& camera, Framebuffer& image,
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
                renderTile(core, camera, image, tiles[i], spp, thread, options.contextMode,
                           rowDone);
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
