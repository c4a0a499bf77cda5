/*
 * Tests the strand algorithm through a fake generator and mapper whose answers each test sets by
 * hand. The fixture's make() sizes the arrays from the knot count, runs one hair and returns its
 * result code together with the arrays. Tests then compare these with stored bits, with another
 * run of the same hair, or with values derived from the parameters. Some also read back the root
 * that the mapper recorded during the latest call, so the order of make() and those reads matters.
 */
#include "hair_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

#include "fur_params_generator.h"

namespace LumoUtils {
namespace {

// Constant answers; the two directions answer the root normal unless set. It remembers the
// root it was last asked about, for single-threaded tests.
class FakeMapper : public HairMapper {
  public:
    // A hair survives when its draw is below the density, and draws do not exceed 1, so 2 keeps
    // every hair until a test lowers it.
    float density = 2.0f;
    float lengthMult = 1.0f, bendMult = 1.0f, gravityMult = 1.0f, thicknessMult = 1.0f;
    bool fixedInitialDirection = false, fixedBendDirection = false;
    Point3 initialDirection, bendDirection;
    bool remember = true;  // off while several threads share the mapper
    mutable Point3 lastBary, lastRoot, lastNormal;

    float getLengthMult(int, const Point3&, const Point3&, const Point3&) const override {
        return lengthMult;
    }
    Point3 getBendDirection(int, const Point3&, const Point3&, const Point3& n,
                            const Point3*) const override {
        return fixedBendDirection ? bendDirection : n;
    }
    Point3 getInitialDirection(int, const Point3&, const Point3&, const Point3& n,
                               const Point3*) const override {
        return fixedInitialDirection ? initialDirection : n;
    }
    float getBendMult(int, const Point3&, const Point3&, const Point3&) const override {
        return bendMult;
    }
    float getGravityMult(int, const Point3&, const Point3&, const Point3&) const override {
        return gravityMult;
    }
    float getDensity(int, const Point3& bary, const Point3& root,
                     const Point3& normal) const override {
        // Density is the first thing generateHairStrand asks the mapper, right after placing the
        // root, so the record is filled even for hairs that are culled. These are plain writes
        // from a const method, which would be a data race between threads.
        if (remember) {
            lastBary = bary;
            lastRoot = root;
            lastNormal = normal;
        }
        return density;
    }
    float getThicknessMult(int, const Point3&, const Point3&, const Point3&) const override {
        return thicknessMult;
    }
};

// Reads every global value from a parameter snapshot, as the fur's generators do.
class FakeGenerator : public FurParamsGenerator<HairGenerator> {
  public:
    FakeMapper mapper;

    int getNumKnots() const override { return params.knots; }
    // generateHairStrand never asks for the side tables, so null pointers are enough here.
    void getSideTables(const float** first, const float** second) const override {
        *first = *second = nullptr;
    }
    int generateStrand(int face, int hair, const Point3* corners, const Point3* normals,
                       Point3* knots, Point3* sideA, Point3* sideB) const override {
        return generateHairStrand(*this, mapper, face, hair, corners, normals, knots, sideA, sideB);
    }
    Point3 getRootBarycentric(int face, int hair) const override {
        return hairRootBarycentric(face, hair);
    }
};

// One generated hair, with room for a sentinel past the knot count.
struct Strand {
    // Neither 0 nor 1, so a strand that was never generated cannot pass for a culled or a kept
    // one.
    int result = -1;
    std::vector<Point3> knots, sideA, sideB;
    explicit Strand(int n)
        : knots(n + 1, kSentinel), sideA(n + 1, kSentinel), sideB(n + 1, kSentinel) {}
    static constexpr Point3 kSentinel{-7e7f, 7e7f, -7e7f};
    // Comparing bytes makes 0 and -0 differ and lets NaNs with equal bits match. Entries that were
    // never written are compared too, so a culled hair must have stopped at the same knot in both
    // runs.
    bool sameBits(const Strand& o) const {
        auto same = [](const std::vector<Point3>& a, const std::vector<Point3>& b) {
            return a.size() == b.size() &&
                   std::memcmp(a.data(), b.data(), a.size() * sizeof(Point3)) == 0;
        };
        return result == o.result && same(knots, o.knots) && same(sideA, o.sideA) &&
               same(sideB, o.sideB);
    }
};

class HairGeneratorTest : public ::testing::Test {
  protected:
    FakeGenerator gen;
    // The edges are neither equal nor perpendicular and the normals differ in length, so swapped
    // corners or an extra normalisation of the normal would change the results.
    Point3 corners[3] = {{1, 2, 3}, {11, 2.5f, 3}, {2, 12, 4}};
    Point3 normals[3] = {{0, 0, 1}, {0.1f, 0, 1}, {0, 0.2f, 0.9f}};

    // With sides off, both side pointers are null and those two arrays keep their sentinels.
    Strand make(int face, int hair, bool sides = true) const {
        Strand s(gen.params.knots);
        s.result =
            gen.generateStrand(face, hair, corners, normals, s.knots.data(),
                               sides ? s.sideA.data() : nullptr, sides ? s.sideB.data() : nullptr);
        return s;
    }
    // A plain hair: no variation, no gravity, flat face normals.
    void makePlain() {
        // With the mapper's default directions, the turn before each segment is the unit normal
        // minus the interpolated normal, which is about zero, so the hair grows straight. Length,
        // thickness, bend, taper and the knot count stay as the test sets them.
        gen.params.lengthVar = gen.params.thicknessVar = gen.params.gravityVar = 0;
        gen.params.directionVar = 0;
        gen.params.gravity = {0, 0, 0};
        for (Point3& n : normals)
            n = {0, 0, 1};
    }
};

float dot(const Point3& a, const Point3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Two hairs computed outside the suite, operation by operation in single precision with
// double cross products and a 200-bit sine for the streams. Every draw, constant and rounding
// of the algorithm shows in these bits.
struct GoldenHair {
    int face, hair;
    Point3 knots[4], sideA[4], sideB[4];
};

// Hexadecimal literals give each float exactly, with no decimal rounding in between. The table
// depends on the order of the draws as well as on the arithmetic: one more draw ahead of the
// length would shift the thickness and the side angle too.
const GoldenHair kGoldenHairs[] = {
    {
        3,
        5,
        {{0x1.b63568p+1f, 0x1.a98974p+2f, 0x1.ba3f62p+1f},
         {0x1.b57fdcp+2f, 0x1.af842ep+2f, 0x1.a80d5ep+0f},
         {0x1.2f1c3p+3f, 0x1.ac52b6p+2f, -0x1.291f3ep+0f},
         {0x1.79139ap+3f, 0x1.a62408p+2f, -0x1.0fead4p+2f}},
        {{0x1.89c474p-4f, -0x1.904896p-8f, 0x1.74e3dap-3f},
         {0x1.996a32p-4f, -0x1.108facp-8f, 0x1.0c2e4cp-3f},
         {0x1.83c864p-4f, -0x1.7a9884p-9f, 0x1.4533c2p-4f},
         {0x1.0dfafep-4f, -0x1.073e1cp-9f, 0x1.94ae26p-5f}},
        {{0x1.995a9ap-10f, -0x1.a58d3ap-3f, -0x1.fa8dd6p-8f},
         {-0x1.d0f862p-10f, -0x1.51602cp-3f, -0x1.fc4ff4p-9f},
         {-0x1.e7fe16p-9f, -0x1.fa00d8p-4f, -0x1.cba4c6p-15f},
         {-0x1.74c73ep-9f, -0x1.51485ap-4f, 0x1.d4be38p-12f}},
    },
    {
        41,
        27183,
        {{0x1.7c009p+1f, 0x1.0bc8bcp+2f, 0x1.9ad4bap+1f},
         {0x1.485da8p+2f, 0x1.943358p+1f, 0x1.005d7ep+1f},
         {0x1.ae51dp+2f, 0x1.1bd3e2p+1f, 0x1.03a96p-4f},
         {0x1.024c44p+3f, 0x1.557928p+0f, -0x1.09fd0cp+1f}},
        {{-0x1.87ee34p-4f, 0x1.53b3e2p-6f, -0x1.8330a6p-3f},
         {-0x1.965136p-4f, 0x1.c4d21ep-6f, -0x1.15d98cp-3f},
         {-0x1.7ecc8cp-4f, 0x1.ff5168p-6f, -0x1.4d0414p-4f},
         {-0x1.0a3ea4p-4f, 0x1.70cdfcp-6f, -0x1.9b4b08p-5f}},
        {{0x1.4ec32ep-4f, 0x1.908d32p-3f, -0x1.464beap-6f},
         {0x1.128126p-4f, 0x1.3eb92ap-3f, -0x1.1b6abp-6f},
         {0x1.a604f2p-5f, 0x1.daff7ap-4f, -0x1.e1caa6p-7f},
         {0x1.1ae9ccp-5f, 0x1.3c27e6p-4f, -0x1.4b2308p-7f}},
    },
};

TEST_F(HairGeneratorTest, MatchesIndependentlyComputedHairs) {
    // Nearly every factor is moved off its neutral value so that a dropped one shows. Before
    // variance the length is 15 * 0.8 = 12, the radius 0.2 * 1.1 = 0.22 and the bend 1.3 * 1.2 =
    // 1.56; the length variance of 0.4 then leaves between 7.2 and 12.
    gen.params = FurParams{};
    gen.params.knots = 4;
    gen.params.directionVar = 0.7f;
    gen.params.gravityVar = 0.3f;
    gen.params.gravity = {0, 0, -3};
    gen.params.lengthVar = 0.4f;
    gen.params.length = 15;
    gen.params.bend = 1.3f;
    gen.params.thicknessVar = 0.25f;
    gen.params.thickness = 0.2f;
    gen.params.taper = 0.6f;
    gen.mapper.density = 1.5f;
    gen.mapper.fixedInitialDirection = gen.mapper.fixedBendDirection = true;
    gen.mapper.initialDirection = {0.2f, 0.1f, 1};
    gen.mapper.bendDirection = {0.5f, -0.3f, 0.7f};
    gen.mapper.gravityMult = 0.9f;
    gen.mapper.lengthMult = 0.8f;
    gen.mapper.bendMult = 1.2f;
    gen.mapper.thicknessMult = 1.1f;
    for (const GoldenHair& g : kGoldenHairs) {
        const Strand s = make(g.face, g.hair);
        ASSERT_EQ(s.result, 1);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(s.knots[k], g.knots[k]) << g.hair << " knot " << k;
            EXPECT_EQ(s.sideA[k], g.sideA[k]) << g.hair << " knot " << k;
            EXPECT_EQ(s.sideB[k], g.sideB[k]) << g.hair << " knot " << k;
        }
    }
}

TEST_F(HairGeneratorTest, SameHairBitForBitOnEveryThreadInAnyOrder) {
    gen.params.taper = 0.6f;
    gen.mapper.density = 0.7f;
    struct Key {
        int face, hair;
    };
    std::vector<Key> keys;
    // Twelve faces with 150 hairs each make 1800 keys, and the step of 131 spreads the hair
    // indices up to 19519.
    for (int face = 0; face < 12; ++face) {
        for (int hair = 0; hair < 150; ++hair)
            keys.push_back({face, hair * 131});
    }
    std::vector<Strand> reference;
    for (const Key& k : keys)
        reference.push_back(make(k.face, k.hair));
    int kept = 0;
    for (const Strand& s : reference)
        kept += s.result;
    // The result is 1 or 0, so the sum counts the kept hairs. Both bounds are needed to show that
    // the comparisons below cover kept hairs as well as culled ones.
    ASSERT_GT(kept, 0);
    ASSERT_LT(kept, static_cast<int>(keys.size()));
    // These hairs are built again after all the others, so state carried over from one call to the
    // next would show here.
    for (size_t i = 0; i < keys.size(); i += 17) {
        EXPECT_TRUE(make(keys[i].face, keys[i].hair).sameBits(reference[i]));
    }

    // This has to be set before the first thread starts, since starting a thread makes earlier
    // writes visible to it.
    gen.mapper.remember = false;
    // The threads only count their mismatches; the one check comes after the joins, when the count
    // is final.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The thread number is captured by value because the loop goes on changing t while the
        // threads run. As the seed, it gives each thread its own shuffle.
        threads.emplace_back([&, t] {
            std::vector<size_t> order(keys.size());
            std::iota(order.begin(), order.end(), size_t{0});
            std::shuffle(order.begin(), order.end(), std::mt19937(t));
            for (size_t i : order) {
                if (!make(keys[i].face, keys[i].hair).sameBits(reference[i]))
                    ++mismatches;
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST_F(HairGeneratorTest, RootBarycentricIsTheGeneratorsRoot) {
    std::vector<int> hairs;
    // The first 2000 indices are all tried, then every 37th from 10000 to 100000, then a few large
    // ones up to the greatest int a caller can pass.
    for (int h = 0; h < 2000; ++h)
        hairs.push_back(h);
    for (int h = 10000; h < 100000; h += 37)
        hairs.push_back(h);
    for (int h : {1 << 20, 5000000, std::numeric_limits<int>::max()})
        hairs.push_back(h);
    for (int face : {0, 4, 99999}) {
        for (int hair : hairs) {
            const Strand s = make(face, hair, false);
            ASSERT_EQ(s.result, 1);
            const Point3 bary = gen.getRootBarycentric(face, hair);
            // lastBary belongs to the make() call just above, so no other hair may be generated in
            // between.
            ASSERT_EQ(bary, gen.mapper.lastBary) << face << " " << hair;
            ASSERT_EQ(s.knots[0], gen.mapper.lastRoot);
            // The weights follow from two draws: with ua = 0.5 and ub = 0.25, w = 1 - 0.5 = 0.5, v
            // = 0.5 * 0.5 = 0.25 and u = 0.5 - 0.25 = 0.25. None may be negative, and the sum may
            // miss 1 only by rounding.
            ASSERT_GE(std::min({bary.x, bary.y, bary.z}), 0.0f);
            ASSERT_NEAR(bary.x + bary.y + bary.z, 1.0f, 1e-6f);
        }
    }
}

TEST_F(HairGeneratorTest, DensityDecidesWhichHairsExist) {
    const int count = 3000;
    // A NaN density keeps every hair because the culling test, draw >= density, is false for NaN.
    // At 0.5 about 1500 of the 3000 hairs should remain, and the limits allow 1350 to 1650. The
    // draws depend only on face and hair, so the counts are the same on every run.
    struct Case {
        float density;
        int minKept, maxKept;
    } cases[] = {
        {1.5f, count, count},
        {std::numeric_limits<float>::quiet_NaN(), count, count},
        {1.0f, count - 1, count},  // only a draw that rounds to 1 is lost
        {0.5f, count * 45 / 100, count * 55 / 100},
        {0.0f, 0, 0},
        {-1.0f, 0, 0},
    };
    for (const Case& c : cases) {
        gen.mapper.density = c.density;
        int kept = 0;
        for (int hair = 0; hair < count; ++hair)
            kept += make(3, hair, false).result;
        EXPECT_GE(kept, c.minKept) << c.density;
        EXPECT_LE(kept, c.maxKept) << c.density;
    }
}

TEST_F(HairGeneratorTest, WithoutDirectionVarianceTheBendDirectionIsTheMapsOwn) {
    makePlain();
    gen.params.knots = 8;
    gen.params.length = 7.0f;
    gen.mapper.fixedInitialDirection = true;
    gen.mapper.initialDirection = {0, 0, 1};
    gen.mapper.fixedBendDirection = true;
    gen.mapper.bendDirection = {21, 0, 28};  // length 35: normalises to (0.6, 0, 0.8) exactly
    for (int hair = 0; hair < 200; ++hair) {
        const Strand s = make(1, hair);
        ASSERT_EQ(s.result, 1);
        // First step: dir = normalise((0, 0, 1) + (bendDir - N)), then a segment of 7 / 7.
        const Point3 N = gen.mapper.lastNormal;
        // No bend factor appears here, so the expected value relies on the default bend being 1. N
        // is read back from the mapper because interpolation can round it slightly away from (0,
        // 0, 1).
        const Point3 d = Point3(0, 0, 1) + (Point3(0.6f, 0.0f, 0.8f) - N);
        const Point3 dir = d / std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // Multiplying and dividing by 7 repeats the generator's own steps, so that both sides
        // round alike.
        const Point3 expected = s.knots[0] + (dir * 7.0f) / 7.0f;
        EXPECT_EQ(s.knots[1], expected) << hair;
    }
    // The variance moves the bend vector by up to 0.5 along each of two axes in the face before it
    // is normalised. Against a length of 35 that turns the direction by 0.02 at most, hence the
    // small threshold below.
    gen.params.directionVar = 1.0f;
    const Strand varied = make(1, 0);
    const Point3 N = gen.mapper.lastNormal;
    const Point3 d = Point3(0, 0, 1) + (Point3(0.6f, 0.0f, 0.8f) - N);
    EXPECT_GT((varied.knots[1] - varied.knots[0] - d / d.Length()).Length(), 1e-3f);
}

TEST_F(HairGeneratorTest, TwoKnotsMakeOneSegmentOfTheFullLength) {
    makePlain();
    // Two knots are the fewest allowed; the number of segments, which the generator divides by, is
    // then 1.
    gen.params.knots = 2;
    gen.params.length = 15.0f;
    gen.params.thickness = 0.25f;
    for (int hair = 0; hair < 50; ++hair) {
        const Strand s = make(2, hair);
        ASSERT_EQ(s.result, 1);
        const Point3 seg = s.knots[1] - s.knots[0];
        EXPECT_NEAR(seg.Length(), 15.0f, 15.0f * 1e-6f);
        // Both ends take their tangent from the same segment, so the side vectors must be
        // perpendicular to it, and to each other, at the root and at the tip.
        for (int k = 0; k < 2; ++k) {
            EXPECT_NEAR(dot(s.sideA[k], seg), 0.0f, 1e-5f) << k;
            EXPECT_NEAR(dot(s.sideB[k], seg), 0.0f, 1e-5f) << k;
            EXPECT_NEAR(dot(s.sideA[k], s.sideB[k]), 0.0f, 1e-6f) << k;
            // Expecting the full radius at the tip as well relies on the default taper being no
            // more than 0.01.
            EXPECT_NEAR(s.sideA[k].Length(), 0.25f, 1e-6f);
            EXPECT_NEAR(s.sideB[k].Length(), 0.25f, 1e-6f);
        }
        EXPECT_EQ(s.knots[2], Strand::kSentinel);
        EXPECT_EQ(s.sideA[2], Strand::kSentinel);
        EXPECT_EQ(s.sideB[2], Strand::kSentinel);
    }
}

TEST_F(HairGeneratorTest, FewerThanTwoKnotsGiveNoHair) {
    for (int knots : {1, 0, -3}) {
        gen.params.knots = knots;
        // make() cannot serve here, as it would ask for vectors of -2 entries when the knot count
        // is -3. One entry per array is enough because the call must return before it writes
        // anything.
        Point3 buffer[3] = {Strand::kSentinel, Strand::kSentinel, Strand::kSentinel};
        EXPECT_EQ(gen.generateStrand(0, 0, corners, normals, buffer, buffer + 1, buffer + 2), 0);
        EXPECT_EQ(buffer[0], Strand::kSentinel);
    }
}

TEST_F(HairGeneratorTest, TaperNarrowsTowardsTheTipButNeverBelowOnePercent) {
    makePlain();
    gen.params.knots = 6;
    gen.params.thickness = 0.5f;
    // The tip ratio is 1 - taper but at least 0.01, so tapers of 1 and 5 give the same tip.
    // Tapering starts only above 0.01, so 0.01 itself, zero and negative values leave the radius
    // constant.
    struct Case {
        float taper, tipRatio;
    } cases[] = {{1.0f, 0.01f}, {5.0f, 0.01f}, {0.5f, 0.5f},
                 {0.01f, 1.0f}, {0.0f, 1.0f},  {-2.0f, 1.0f}};
    for (const Case& c : cases) {
        gen.params.taper = c.taper;
        const Strand s = make(0, 9);
        ASSERT_EQ(s.result, 1);
        for (int k = 0; k < 6; ++k) {
            const float f = k / 5.0f;
            // For a taper of 0.5 at knot 3, f is 0.6 and the radius 0.5 * (0.4 + 0.6 * 0.5) =
            // 0.35. The tolerance scales with r because the thinnest tip is only 0.005.
            const float r = 0.5f * ((1 - f) + f * c.tipRatio);
            EXPECT_NEAR(s.sideA[k].Length(), r, r * 1e-5f) << c.taper << " knot " << k;
            EXPECT_NEAR(s.sideB[k].Length(), r, r * 1e-5f) << c.taper << " knot " << k;
        }
    }
}

TEST_F(HairGeneratorTest, DegenerateHairsAreCulled) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In the folding case the turn is ((0, 0, -1) - (0, 0, 1)) * 0.5 = (0, 0, -1), which cancels
    // the initial (0, 0, 1) before the first segment. The NaN cases are culled because the
    // generator asks whether a length reaches its threshold, and NaN never does.
    struct Case {
        const char* what;
        float lengthMult, thicknessMult, bend;
        Point3 initial, bendDir;
    } cases[] = {
        {"zero length map", 0.0f, 1.0f, 1.0f, {0, 0, 1}, {1, 0, 1}},
        {"negative length map", -1.0f, 1.0f, 1.0f, {0, 0, 1}, {1, 0, 1}},
        {"zero thickness map", 1.0f, 0.0f, 1.0f, {0, 0, 1}, {1, 0, 1}},
        {"no initial direction", 1.0f, 1.0f, 1.0f, {0, 0, 0}, {1, 0, 1}},
        {"no bend direction", 1.0f, 1.0f, 1.0f, {0, 0, 1}, {0, 0, 0}},
        {"bends back onto itself", 1.0f, 1.0f, 0.5f, {0, 0, 1}, {0, 0, -1}},
        {"NaN initial direction", 1.0f, 1.0f, 1.0f, {nan, 0, 1}, {1, 0, 1}},
        {"NaN length map", nan, 1.0f, 1.0f, {0, 0, 1}, {1, 0, 1}},
    };
    // Direction variance has to be zero here, or its random shift would give the case without a
    // bend direction a usable one.
    makePlain();
    gen.mapper.fixedInitialDirection = gen.mapper.fixedBendDirection = true;
    gen.mapper.initialDirection = {0, 0, 1};
    gen.mapper.bendDirection = {1, 0, 1};
    // Without this check, a setup that culls every hair would make all the cases below pass.
    ASSERT_EQ(make(0, 0).result, 1);  // the baseline hair exists
    // Each pass sets all five varied values, so nothing carries over from the case before.
    for (const Case& c : cases) {
        gen.mapper.lengthMult = c.lengthMult;
        gen.mapper.thicknessMult = c.thicknessMult;
        gen.params.bend = c.bend;
        gen.mapper.initialDirection = c.initial;
        gen.mapper.bendDirection = c.bendDir;
        for (int hair = 0; hair < 20; ++hair)
            EXPECT_EQ(make(0, hair).result, 0) << c.what;
    }
}

TEST_F(HairGeneratorTest, FaceWithCoincidentCornersStillGrowsFiniteHairs) {
    // Both edges become zero, and so do the bend frame and the reference for the side vectors. The
    // generator leaves vectors that short undivided, so the sides come out as zero instead of NaN,
    // while the knots still follow the mapper's directions.
    corners[1] = corners[2] = corners[0];
    for (int hair = 0; hair < 50; ++hair) {
        const Strand s = make(0, hair);
        ASSERT_EQ(s.result, 1);
        for (int k = 0; k < gen.params.knots; ++k) {
            for (const Point3& p : {s.knots[k], s.sideA[k], s.sideB[k]}) {
                ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
            }
        }
    }
}

TEST_F(HairGeneratorTest, SideVectorsDoNotChangeTheKnots) {
    gen.params.taper = 0.3f;
    const int n = gen.params.knots;
    for (int hair = 0; hair < 400; ++hair) {
        // The angle of the side vectors is the last draw, taken after the knots are finished, so
        // leaving it out cannot shift anything the knots depend on.
        const Strand withSides = make(5, hair, true);
        const Strand without = make(5, hair, false);
        EXPECT_EQ(withSides.result, without.result);
        EXPECT_EQ(std::memcmp(withSides.knots.data(), without.knots.data(), n * sizeof(Point3)), 0);
        // One side array alone is not enough: it stays untouched.
        Strand onlyA(n);
        onlyA.result = gen.generateStrand(5, hair, corners, normals, onlyA.knots.data(),
                                          onlyA.sideA.data(), nullptr);
        EXPECT_TRUE(std::all_of(onlyA.sideA.begin(), onlyA.sideA.end(),
                                [](const Point3& p) { return p == Strand::kSentinel; }));
        EXPECT_EQ(std::memcmp(onlyA.knots.data(), without.knots.data(), n * sizeof(Point3)), 0);
    }
}

}  // namespace
}  // namespace LumoUtils
