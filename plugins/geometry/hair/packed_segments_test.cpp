// Hair segments traced the fast way (strands expanding with their owner, segments in packed
// capsule leaves tested in single precision before the double-precision ribbon test) against
// the plain way (every segment behind its own box test, then the ribbon test), and against the
// ribbon test of every segment where it matters most: rays that graze the ribbon.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "hair_ribbon.h"
#include "hair_test_support.h"
#include "lumocore/core.h"

namespace LumoUtils {
namespace {

// A hair of any shape: knots and side vectors given.
struct FreeHair {
    std::vector<Point3> knots, sideA, sideB;
};

// A tuft of hairs that expands into one strand per hair, as a fur face does.
class Tuft : public StaticDynamicPrimitive {
  public:
    Tuft(std::vector<FreeHair> hairs, int knots) : hairs_(std::move(hairs)), gen_(knots) {
        StaticBox everything{{-1e30f, -1e30f, -1e30f}, {1e30f, 1e30f, 1e30f}};
        for (const FreeHair& h : hairs_)
            box_.extend(
                strandBox(h.knots.data(), h.sideA.data(), h.sideB.data(), knots, everything));
    }
    ~Tuft() override {
        for (StaticHairStrand* s : strands_)
            delete s;
    }
    int canExpand() const override { return 1; }
    void getBBox(StaticBox& out) const override { out = box_; }
    int getBBoxFlag() const override { return 1; }
    void splitBBox(int, float, StaticBox& l, StaticBox& r) const override { l = r = box_; }
    int expandChildren(DynamicPrimitiveServer& server, int thread) override {
        if (firstId_ < 0)
            firstId_ = server.reserveIds(int(hairs_.size()));
        for (std::size_t i = 0; i < hairs_.size(); ++i) {
            auto* s = new StaticHairStrand;
            s->owner = this;
            s->id = firstId_ + int(i);
            s->generator = &gen_;
            s->knots = hairs_[i].knots.data();
            s->sideA = hairs_[i].sideA.data();
            s->sideB = hairs_[i].sideB.data();
            s->box = strandBox(s->knots, s->sideA, s->sideB, gen_.getNumKnots(), box_);
            strands_.push_back(s);
            server.addPrimitive(thread, s, this, s->id);
        }
        return 0;
    }
    int collapseChildren(DynamicPrimitiveServer& server, int thread) override {
        for (StaticHairStrand* s : strands_) {
            server.removePrimitive(thread, s);
            delete s;
        }
        strands_.clear();
        return 0;
    }

    const std::vector<FreeHair>& hairs() const { return hairs_; }
    int firstId() const { return firstId_; }
    std::size_t expandedStrands() const { return strands_.size(); }

  private:
    std::vector<FreeHair> hairs_;
    TestGenerator gen_;
    std::vector<StaticHairStrand*> strands_;
    StaticBox box_;
    int firstId_ = -1;
};

struct Hit {
    double t = -1;
    std::int64_t id = -1;
};

// The ribbon test of every segment, the nearest hit strictly before the last kept.
Hit plainHit(const Tuft& tuft, const RayRecord& ray) {
    Hit best;
    double tmax = ray.tmax;
    const Point3 d(ray.dir[0], ray.dir[1], ray.dir[2]);
    for (std::size_t h = 0; h < tuft.hairs().size(); ++h) {
        const FreeHair& hair = tuft.hairs()[h];
        for (std::size_t i = 0; i + 1 < hair.knots.size(); ++i) {
            const RibbonSegment seg(hair.knots[i], hair.knots[i + 1], hair.sideA[i], hair.sideB[i],
                                    hair.sideA[i + 1], hair.sideB[i + 1]);
            RibbonHit hit;
            if (intersectRibbon(seg, ray.origin, d, ray.tmin, tmax, hit)) {
                tmax = hit.t;
                best = {hit.t, tuft.firstId() + std::int64_t(h)};
            }
        }
    }
    return best;
}

struct TracedTuft {
    TracedTuft(std::vector<FreeHair> hairs, int knots, bool packed)
        : tuft(std::make_unique<Tuft>(std::move(hairs), knots)) {
        core.beginFrame();
        core.primitiveServer().setPackedLeaves(packed);
        tuft->id = core.newPrimitiveID();
        core.addDynamicPrimitive(tuft.get(), nullptr, tuft->id);
        core.compileScene();
    }
    ~TracedTuft() { core.endFrame(); }

    Hit trace(RayRecord ray) {
        if (!core.traceRay(ray, 0))
            return {};
        return {ray.hitT, ray.hitId};
    }

    std::unique_ptr<Tuft> tuft;  // outlives the core's frame
    LumoCore core;
};

void expectSameHit(const Hit& fast, const Hit& plain, const char* what) {
    ASSERT_EQ(fast.id, plain.id) << what << " fast t " << fast.t << " plain t " << plain.t;
    if (plain.id >= 0) {
        EXPECT_NEAR(fast.t, plain.t, 1e-5 * std::fabs(plain.t)) << what;
    }
}

// Smooth hairs of random shape and width in the unit cube around the origin, sides across the
// central-difference tangent as the fur makes them, so that each ribbon lies close to the plane
// its test takes the distance from. (Where a ribbon is tilted far out of that plane, a ray
// nearly in the plane gets a distance away from the hair, and which of the renderer's boxes
// the ray passes then decides whether that distance is kept: the fast and the plain way may
// then differ, as two boxes of different shape do.)
std::vector<FreeHair> randomHairs(int count, int knots, std::mt19937& rng) {
    std::uniform_real_distribution<float> u(-1, 1), width(0.001f, 0.05f);
    std::vector<FreeHair> hairs(static_cast<std::size_t>(count));
    for (FreeHair& h : hairs) {
        Point3 p(u(rng), u(rng), u(rng)), dir = Point3(u(rng), u(rng), u(rng)).Normalize();
        for (int k = 0; k < knots; ++k) {
            h.knots.push_back(p);
            dir = (dir + Point3(u(rng), u(rng), u(rng)) * 0.03f).Normalize();
            p = p + dir * 0.1f;
        }
        const float w = width(rng);
        for (int k = 0; k < knots; ++k) {
            const Point3 t = (h.knots[std::size_t(std::min(k + 1, knots - 1))] -
                              h.knots[std::size_t(std::max(k - 1, 0))])
                                 .Normalize();
            const Point3 side = CrossProd(t, Point3(0.3f, 0.5f, 0.8f)).Normalize();
            h.sideA.push_back(side * w);
            h.sideB.push_back(CrossProd(t, side).Normalize() * w);
        }
    }
    return hairs;
}

TEST(PackedHairSegments, RandomRaysHitWhatThePlainTestHits) {
    std::mt19937 rng(11);
    const std::vector<FreeHair> hairs = randomHairs(400, 8, rng);
    TracedTuft t(hairs, 8, true), plainTuft(hairs, 8, false);
    std::uniform_real_distribution<float> u(-1, 1);
    std::normal_distribution<float> g;
    int hits = 0;
    for (int i = 0; i < 100000; ++i) {
        RayRecord ray;
        Point3 target(u(rng), u(rng), u(rng));
        Point3 from = Point3(g(rng), g(rng), g(rng)).Normalize() * 3.0f;
        // Some rays start among the hairs, some far off, where single precision is coarser.
        if (i % 3 == 1)
            from = target + (from - target) * 0.05f;
        else if (i % 3 == 2)
            from = from * 300.0f;
        const Point3 d = (target - from).Normalize();
        for (int a = 0; a < 3; ++a) {
            ray.origin[a] = from[a];
            ray.dir[a] = d[a];
        }
        const Hit fast = t.trace(ray);
        const Hit plain = plainTuft.trace(ray);
        expectSameHit(fast, plain, "random ray");
        hits += plain.id >= 0;
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(hits, 10000) << "the rays should meet the hairs often";
    EXPECT_EQ(t.tuft->expandedStrands(), t.tuft->hairs().size());
}

// Rays that graze what the single-precision bound is most likely to cut off: the ribbon's
// edges, its knot ends, its diagonal, and rays nearly along the hair.
TEST(PackedHairSegments, GrazingRaysAgreeWithThePlainTest) {
    // Two hairs: one along +z of half-width 0.01, one slanted, both of three knots.
    std::vector<FreeHair> hairs(2);
    for (int k = 0; k < 3; ++k) {
        hairs[0].knots.emplace_back(0.0f, 0.0f, 0.5f * float(k));
        hairs[0].sideA.emplace_back(0.01f, 0.0f, 0.0f);
        hairs[0].sideB.emplace_back(0.0f, 0.01f, 0.0f);
        hairs[1].knots.emplace_back(1.0f + 0.3f * float(k), 0.0f, 0.4f * float(k));
        hairs[1].sideA.emplace_back(0.0f, 0.02f, 0.0f);
        hairs[1].sideB.emplace_back(0.016f, 0.0f, -0.012f);
    }
    TracedTuft t(hairs, 3, true);
    const float r = 0.01f;
    const float justIn = r * (1 - 1e-6f), justOut = r * (1 + 1e-6f);
    struct Case {
        const char* what;
        double ox, oy, oz;
        float dx, dy, dz;
    };
    const float s = std::sqrt(0.5f);
    const Case cases[] = {
        {"through the diagonal", 0, -5, 0.25, 0, 1, 0},
        {"just inside the positive edge", justIn, -5, 0.25, 0, 1, 0},
        {"just outside the positive edge", justOut, -5, 0.25, 0, 1, 0},
        {"just inside the negative edge", -justIn, -5, 0.25, 0, 1, 0},
        {"on the middle knot", 0.005, -5, 0.5, 0, 1, 0},
        {"on the root knot", 0.005, -5, 0.0, 0, 1, 0},
        {"just above the tip knot", 0.005, -5, 1.0000001, 0, 1, 0},
        {"just below the tip knot", 0.005, -5, 0.9999999, 0, 1, 0},
        {"diagonal across the knot", -5 * s, -5 * s, 0.5, s, s, 0},
        {"nearly along the hair", 0.004, 0.0, -3, 0, 1e-4f, 1},
        {"along the hair's axis", 0, 0, -3, 0, 0, 1},
        {"grazing from far away", 4000, -3000, 0.25, -0.8f, 0.6f, 0},
        {"slanted hair's middle knot", 1.3, -5, 0.4, 0, 1, 0},
        {"slanted hair's edge", 1.3 + 0.0199, -5, 0.4, 0, 1, 0},
        {"slanted hair, ray along it", 1.0 - 0.3 * 5, 0, -0.4 * 5, 0.6f, 0, 0.8f},
    };
    for (const Case& c : cases) {
        RayRecord ray;
        ray.origin[0] = c.ox;
        ray.origin[1] = c.oy;
        ray.origin[2] = c.oz;
        const float len = std::sqrt(c.dx * c.dx + c.dy * c.dy + c.dz * c.dz);
        ray.dir[0] = c.dx / len;
        ray.dir[1] = c.dy / len;
        ray.dir[2] = c.dz / len;
        const Hit fast = t.trace(ray);
        expectSameHit(fast, plainHit(*t.tuft, ray), c.what);
    }
    // The cases mean something: the diagonal hits, the ray just outside misses.
    RayRecord in;
    in.origin[0] = 0;
    in.origin[1] = -5;
    in.origin[2] = 0.25;
    in.dir[0] = 0;
    in.dir[1] = 1;
    in.dir[2] = 0;
    EXPECT_GE(t.trace(in).id, 0);
    RayRecord out = in;
    out.origin[0] = 0.02;
    EXPECT_EQ(t.trace(out).id, -1);
}

}  // namespace
}  // namespace LumoUtils
