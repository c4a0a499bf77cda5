// Irradiance maps: the owner hooks in order, a prepass per rate whose lookups are kept in pixel
// order whatever the thread count, and files that load all or nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "lumocore/core.h"
#include "lumocore/irradiance_map.h"
#include "lumocore/render_loop.h"

namespace LumoUtils {
namespace {

namespace fs = std::filesystem;

// Both rates are set alike. The interpolation count stays 0, which init() raises to 1, and the
// prepass-only flag stays 0, so compute alone decides whether the map is to be computed.
std::vector<unsigned char> settingsRecord(int rate, int compute) {
    std::vector<unsigned char> s(kIrradianceSettingsSize, 0);
    std::memcpy(&s[kIrradianceSettingsMinRate], &rate, 4);
    std::memcpy(&s[kIrradianceSettingsMaxRate], &rate, 4);
    std::memcpy(&s[kIrradianceSettingsCompute], &compute, 4);
    return s;
}

class HookLog : public IrradianceMapOwner {
  public:
    HookLog(int threads, int rate, int compute)
        : threads_(threads), settings_(settingsRecord(rate, compute)) {}
    IrradianceMap* newIrradianceMap() override {
        hooks += "new ";
        IrradianceMap* m = newDefaultIrradianceMap();
        // The core does not initialise the map, so the owner has to size the thread lists here;
        // lookups from threads beyond that count would keep nothing.
        m->init(threads_, settings_.data(), 1);
        return m;
    }
    void deleteIrradianceMap(IrradianceMap* m) override {
        hooks += "delete";
        deleteDefaultIrradianceMap(m);
    }
    void prepassBegin(IrradianceMap*) override { hooks += "prepass "; }
    void prepassFinished(IrradianceMap** m) override {
        hooks += "finished ";
        // The base hook merges the thread lists, so the copy has to come after it. The copy is
        // needed because the map is deleted before the test looks at its samples.
        IrradianceMapOwner::prepassFinished(m);
        samples = (*m)->samples();
    }
    void imageBegin(IrradianceMap*) override { hooks += "image "; }
    std::string hooks;
    std::vector<IrradianceSample> samples;

  private:
    int threads_;
    std::vector<unsigned char> settings_;
};

// Packs the pixel position into the sample so that the order shows.
class PixelSampler : public IrradianceSampler {
  public:
    explicit PixelSampler(LumoContext& ctx) : ctx_(ctx) {}
    void sample(Color& result, int, int, IrradianceSample* record) override {
        result = Color(1, 1, 1);
        if (record) {
            record->rgb[0] = std::int8_t(ctx_.pixelX);
            record->rgb[1] = std::int8_t(ctx_.pixelY);
            record->exponent = 129;
        }
    }

  private:
    LumoContext& ctx_;
};

// Prepass shading looks the irradiance up in map 0; image shading counts itself.
class LookupShader : public SurfaceShader {
  public:
    void shade(LumoContext& ctx) override {
        if (ctx.isPrepass()) {
            PixelSampler s(ctx);
            if (IrradianceMap* m = ctx.core->getIrradianceMap(ctx, 0))
                m->irradiance(ctx, s);
        }
        ctx.resultColor = Color(1, 1, 1);
    }
};

// Runs a whole map life cycle on a sphere at 32 by 24 pixels and returns the samples. passWidth
// receives the width of the last pass, or 0 when no camera was asked for.
std::vector<IrradianceSample> prepass(int threads, int rate, int compute, std::string* hooks,
                                      int* passWidth = nullptr) {
    LumoCore core;
    core.frameData().renderThreads = threads;
    core.beginFrame();
    core.addTriangleMesh(makeSphereMesh(Point3(0, 0, -5), 1.5f, 24, 48));
    core.compileScene();
    LookupShader shader;
    core.setSurfaceShader(&shader);
    HookLog owner(threads, rate, compute);
    EXPECT_EQ(core.addIrradianceMapOwner(&owner), 0);
    RenderOptions options;
    options.tileSize = 4;
    int widthSeen = 0;
    EXPECT_TRUE(runIrradiancePrepasses(
        core,
        [&](int w, int h) {
            widthSeen = w;
            return std::make_unique<CorePinholeCamera>(Matrix3(), 0.9f, w, h);
        },
        32, 24, options));
    EXPECT_NE(core.getIrradianceMap(core.rootContext(0), 0), nullptr);
    // Done while owner is alive: the core holds a raw pointer to it, and owner, declared after
    // core, is destroyed first. This also empties the owner list, so map 0 is gone afterwards.
    core.deleteIrradianceMaps();
    EXPECT_EQ(core.getIrradianceMap(core.rootContext(0), 0), nullptr);
    if (hooks)
        *hooks = owner.hooks;
    if (passWidth)
        *passWidth = widthSeen;
    return owner.samples;
}

bool sameSamples(const std::vector<IrradianceSample>& a, const std::vector<IrradianceSample>& b) {
    // Compares raw bytes, so every field has to match exactly. Empty vectors skip memcmp, as
    // data() may then be null.
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

// Rate -1 gives scale 0.5 and so a 16 by 12 pass of 192 pixels. The sphere covers only part of
// them, hence fewer samples than pixels.
TEST(IrradiancePrepass, HooksInOrderAndSamplesInPixelOrderOnAnyThreadCount) {
    std::string hooks;
    int width = 0;
    auto one = prepass(1, -1, 1, &hooks, &width);
    EXPECT_EQ(hooks, "new prepass finished image delete");
    EXPECT_EQ(width, 16) << "rate -1 halves each side";
    ASSERT_GT(one.size(), 20u);
    EXPECT_LT(one.size(), 16u * 12u);
    for (std::size_t i = 1; i < one.size(); ++i) {
        // Row times 1000 plus column, so x 3 and y 5 give 5003. Strictly rising keys also show
        // that no pixel was kept twice.
        int a = one[i - 1].rgb[1] * 1000 + one[i - 1].rgb[0];
        int b = one[i].rgb[1] * 1000 + one[i].rgb[0];
        EXPECT_LT(a, b) << "pixel order";
    }
    EXPECT_TRUE(sameSamples(one, prepass(6, -1, 1, nullptr)));
}

TEST(IrradiancePrepass, RatesAreClampedAndAMapNotToComputeGetsNoPass) {
    int width = 0;
    prepass(2, 40, 1, nullptr, &width);
    EXPECT_EQ(width, 128) << "at most four times the side";
    // Clamped to -8: 32 / 256 = 0.125 rounds to 0 and is raised to 1, the smallest width of a
    // pass.
    prepass(2, -1000000, 1, nullptr, &width);
    EXPECT_EQ(width, 1);
    // Starts at -1 so that the 0 below must have been written by prepass().
    width = -1;
    std::string hooks;
    EXPECT_TRUE(prepass(2, 0, 0, &hooks, &width).empty());
    EXPECT_EQ(width, 0) << "no pass ran";
    EXPECT_EQ(hooks, "new prepass finished image delete");
}

class MapFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep parallel runs out of each other's files.
        dir_ = fs::temp_directory_path() /
               ("lumocore_irmap_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

TEST_F(MapFiles, SaveLoadRoundTripAndAllOrNothing) {
    LumoCore core;
    // A map with samples from a real prepass.
    auto samples = prepass(2, -1, 1, nullptr);
    ASSERT_FALSE(samples.empty());
    struct Holder : EnumIrradianceSamplesCallback {
        int addSample(IrradianceSample* s) override {
            got.push_back(*s);
            return 1;
        }
        std::vector<IrradianceSample> got;
    };
    IrradianceMap written;
    auto settings = settingsRecord(-1, 1);
    written.init(1, settings.data(), 1);
    // The map keeps what its prepass lookups kept: record them through a context.
    LumoContext& ctx = core.rootContext(0);
    // Without recording, irradiance() would interpolate or ask the sampler without a record, and
    // the map would stay empty.
    written.setRecording(true);
    for (const IrradianceSample& s : samples) {
        // Replaces the whole record, including the position and normal that irradiance() filled in
        // from the context. All lookups share one pixel and sample index, so finish() keeps them
        // in call order.
        struct Copy : IrradianceSampler {
            const IrradianceSample* from;
            void sample(Color& r, int, int, IrradianceSample* rec) override {
                r = Color();
                if (rec)
                    *rec = *from;
            }
        } copy;
        copy.from = &s;
        written.irradiance(ctx, copy);
    }
    written.finish(kIrradianceFinishAll);
    ASSERT_EQ(written.enumSamples(0, nullptr), int(samples.size()));

    std::string file = path("map.lxsssmap");
    ASSERT_EQ(written.saveToFile(file.c_str(), 0), 0);
    IrradianceMap read;
    read.init(1, settings.data(), 1);
    ASSERT_EQ(read.loadFromFile(file.c_str(), 1, 0.0f), 0);
    EXPECT_TRUE(read.loaded());
    // The settings ask for computing, yet a loaded map needs no prepass.
    EXPECT_FALSE(read.wantsPrepass());
    Holder h;
    EXPECT_EQ(read.enumSamples(0, &h), int(samples.size()));
    EXPECT_TRUE(sameSamples(h.got, samples));

    // Damaged files: nothing is loaded, the map keeps what it had.
    std::string bytes;
    {
        std::ifstream f(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(f), {});
    }
    // True only if the load fails and leaves the fresh map empty and not loaded. The temporary
    // stream is destroyed at the end of its statement, so the file is flushed and closed before it
    // is read.
    auto damaged = [&](const std::string& content) {
        std::string bad = path("bad.lxsssmap");
        std::ofstream(bad, std::ios::binary) << content;
        IrradianceMap m;
        m.init(1, settings.data(), 1);
        int failed = m.loadFromFile(bad.c_str(), 1, 0.0f);
        return failed != 0 && m.enumSamples(0, nullptr) == 0 && !m.loaded();
    };
    EXPECT_TRUE(damaged(bytes.substr(0, bytes.size() - 1))) << "truncated";
    EXPECT_TRUE(damaged(bytes.substr(0, 10))) << "header cut";
    EXPECT_TRUE(damaged("")) << "empty";
    std::string flipped = bytes;
    // Byte 40 lies 24 bytes into the first record, after the 16-byte header. Length and header
    // stay valid, so only the checksum can tell.
    flipped[40] ^= 0x10;
    EXPECT_TRUE(damaged(flipped)) << "a changed byte fails the checksum";
    std::string magic = bytes;
    magic[0] = 'X';
    EXPECT_TRUE(damaged(magic));
    std::string huge = bytes;
    // Byte 15 is the top byte of the little-endian count, so the count becomes at least
    // 0x7f000000. That is above the limit of 2^26, and the load stops before it allocates a
    // buffer.
    huge[15] = char(0x7f);
    EXPECT_TRUE(damaged(huge)) << "a count past the file's length";
    IrradianceMap m;
    EXPECT_NE(m.loadFromFile(path("missing.lxsssmap").c_str(), 1, 0), 0);
    EXPECT_NE(m.loadFromFile("", 1, 0), 0);
    EXPECT_NE(written.saveToFile((dir_ / "no" / "such" / "dir.map").string().c_str(), 0), 0);
}

}  // namespace
}  // namespace LumoUtils

namespace LumoUtils {
namespace {

TEST(IrradiancePacking, MantissasAndExponent) {
    IrradianceSample s{};
    encodeIrradiance(Color(1, 0.5f, 0), s);
    EXPECT_EQ(s.rgb[0], 64);
    EXPECT_EQ(s.rgb[1], 32);
    EXPECT_EQ(s.rgb[2], 0);
    EXPECT_EQ(s.exponent, 129);
    Color e = decodeIrradiance(s);
    EXPECT_EQ(e.r, 1.0f);
    EXPECT_EQ(e.g, 0.5f);
    EXPECT_EQ(e.b, 0.0f);
    encodeIrradiance(Color(1e-40f, 0, 0), s);
    EXPECT_EQ(s.exponent, 0);
    EXPECT_EQ(s.rgb[0], 0);
    // Negative and huge values stay within the bytes.
    encodeIrradiance(Color(-3, 1e38f, 2), s);
    EXPECT_GE(s.rgb[0], -127);
    EXPECT_LE(s.rgb[1], 127);
    // The scale is 128, and -127.9999 truncates to -127. With exponent 128 it decodes to -127 /
    // 128, about -0.992, inside the tolerance.
    encodeIrradiance(Color(-0.999999f, 0.25f, 0), s);
    EXPECT_GE(s.rgb[0], -127);
    EXPECT_NEAR(decodeIrradiance(s).r, -1, 0.02f);
    encodeIrradiance(Color(NAN, 0, 0), s);
    EXPECT_EQ(s.exponent, 0);
}

// Answers a fixed value at any point, packs it and counts how often it is asked.
class ValueSampler : public IrradianceSampler {
  public:
    ValueSampler(Color v, float r) : value(v), radius(r) {}
    // record is null when a lookup found no neighbours and only wants the value; recording lookups
    // pass one to fill.
    void sample(Color& result, int, int, IrradianceSample* record) override {
        ++calls;
        result = value;
        if (record)
            encodeIrradiance(value, *record);
    }
    float getRadius() override { return radius; }
    Color value;
    float radius;
    int calls = 0;
};

void placeAt(LumoContext& ctx, const Point3& p) {
    ctx.hit.point[0] = p.x;
    ctx.hit.point[1] = p.y;
    ctx.hit.point[2] = p.z;
}

// A map finished over the given points and values, blending at most `count` neighbours.
void fillMap(IrradianceMap& map, const std::vector<std::pair<Point3, Color>>& points, int count) {
    std::vector<unsigned char> settings(kIrradianceSettingsSize, 0);
    std::memcpy(&settings[kIrradianceSettingsInterpolation], &count, 4);
    map.init(1, settings.data(), 1);
    map.setRecording(true);
    LumoContext ctx;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Rising columns make finish() keep the points in the order given.
        ctx.pixelX = int(i);
        placeAt(ctx, points[i].first);
        ValueSampler s(points[i].second, 0);
        map.irradiance(ctx, s);
    }
    // Builds the tree the lookups search and ends recording, so later calls interpolate.
    map.finish(kIrradianceFinishAll);
}

// A neighbour at distance d weighs 1 - d / radius. From x = 0.5 with radius 4, the samples at 0
// and 2 lie 0.5 and 1.5 away and weigh 0.875 and 0.625: (0.875 * 1 + 0.625 * 3) / 1.5 = 2.75 /
// 1.5. Radius 0 finds nothing, even at a sample's own position.
TEST(IrradianceLookup, BlendsStoredSamplesWithinTheRadiusAndAsksTheSamplerElsewhere) {
    struct Case {
        const char* what;
        Point3 at;
        float radius;
        int count;
        float expected;  // red of the answer; -1: the sampler answers
    };
    const Case cases[] = {
        {"both within: weights 0.875 and 0.625", {0.5f, 0, 0}, 4, 128, 2.75f / 1.5f},
        {"count 1: the nearest alone", {0.5f, 0, 0}, 4, 1, 1},
        {"one within", {-1, 0, 0}, 2, 128, 1},
        {"none within", {10, 0, 0}, 4, 128, -1},
        {"radius 0", {0, 0, 0}, 0, 128, -1},
        {"at the radius exactly: weight 0, left out", {3.5f, 0, 0}, 1.5f, 128, -1},
    };
    for (const Case& c : cases) {
        IrradianceMap map;
        fillMap(map, {{Point3(0, 0, 0), Color(1, 1, 1)}, {Point3(2, 0, 0), Color(3, 3, 3)}},
                c.count);
        LumoContext ctx;
        placeAt(ctx, c.at);
        // 7 lies outside any blend of 1 and 3, so the answer shows where it came from.
        ValueSampler fresh(Color(7, 7, 7), c.radius);
        Color out;
        map.irradiance(out, ctx, fresh, 0, Color(1, 1, 1), nullptr);
        if (c.expected < 0) {
            EXPECT_EQ(fresh.calls, 1) << c.what;
            EXPECT_EQ(out.r, 7.0f) << c.what;
        } else {
            EXPECT_EQ(fresh.calls, 0) << c.what;
            EXPECT_NEAR(out.r, c.expected, 1e-5f) << c.what;
        }
        // Outside the prepass nothing is kept.
        EXPECT_EQ(map.samples().size(), 2u) << c.what;
    }
}

TEST(IrradianceLookup, TreeFindsTheSameNeighboursAsAFullScan) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-10, 10), v(0.1f, 4);
    std::vector<std::pair<Point3, Color>> points;
    for (int i = 0; i < 3000; ++i)
        points.push_back({Point3(u(rng), u(rng), u(rng) * 0.1f), Color(v(rng), v(rng), v(rng))});
    // Duplicated positions must not confuse the splits (same values: ties may go either way).
    for (int i = 0; i < 50; ++i)
        points.push_back(points[std::size_t(i)]);
    const int k = 16;
    IrradianceMap map;
    fillMap(map, points, k);
    const auto& stored = map.samples();
    for (int q = 0; q < 300; ++q) {
        Point3 p(u(rng), u(rng), u(rng) * 0.1f);
        // The small radius often finds few or no neighbours, the large one often more than 16, so
        // both the empty answer and the cut to the nearest k are exercised.
        float radius = q % 3 == 0 ? 0.5f : 2.5f;
        std::vector<std::pair<float, Color>> near;
        for (const IrradianceSample& s : stored) {
            Point3 d = Point3(s.position[0], s.position[1], s.position[2]) - p;
            float d2 = DotProd(d, d);
            // Strictly inside, since a sample on the radius has weight 0. The colour is decoded
            // from the stored record, because packing has already rounded it.
            if (d2 < radius * radius)
                near.push_back({d2, decodeIrradiance(s)});
        }
        // Sorted before the cut, so that the k nearest remain and not the first k stored.
        std::sort(near.begin(), near.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        if (near.size() > std::size_t(k))
            near.resize(std::size_t(k));
        double sum = 0, w = 0;
        for (const auto& [d2, e] : near) {
            double wi = 1 - std::sqrt(double(d2)) / radius;
            sum += wi * e.g;
            w += wi;
        }
        Color out;
        bool found = map.interpolate(p, radius, out);
        ASSERT_EQ(found, !near.empty()) << "query " << q;
        if (found) {
            EXPECT_NEAR(out.g, sum / w, 1e-4) << "query " << q;
        }
    }
}

}  // namespace
}  // namespace LumoUtils
