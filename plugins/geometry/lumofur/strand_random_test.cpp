#include "strand_random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace LumoUtils {
namespace {

// Reference states and values, computed outside the suite with a 200-bit sine rounded to
// double: the values the stream must reproduce on every machine.
struct HandCase {
    int64_t seed;
    uint64_t states[4];
    float values[4];
};

const HandCase kHandCases[] = {
    {0,
     {0xb, 0x40d405e084, 0x4ac93f9eef3d, 0xcd059389f687},
     {0x0p+0f, 0x1.03501p-10f, 0x1.2b24fep-2f, 0x1.9a0b28p-1f}},
    {1,
     {0x69ebf28a3, 0xde17e60ddb59, 0x6a980acbedbb, 0x6d3e62be0f63},
     {0x1.a7afp-14f, 0x1.bc2fccp-1f, 0x1.aa602cp-2f, 0x1.b4f98ap-2f}},
    {-5,
     {0xffe2e52450dd, 0x1d6622be962b, 0x8476ff8d5a3b, 0x3df9e68ca5b6},
     {0x1.ffc5cap-1f, 0x1.d6622cp-4f, 0x1.08eep-1f, 0x1.efcf34p-3f}},
    {410468,  // the root seed of face 3, hair 5
     {0xc5313b475522, 0x5c790ae6a03a, 0x4c05998b0068, 0x7edc9251875a},
     {0x1.8a6276p-1f, 0x1.71e42cp-2f, 0x1.301666p-2f, 0x1.fb724ap-2f}},
};

TEST(StrandRandom, ReproducesHandComputedStates) {
    for (const HandCase& c : kHandCases) {
        StrandRandom rng(c.seed);
        for (int i = 0; i < 4; ++i) {
            const float v = rng.next();
            EXPECT_EQ(static_cast<uint64_t>(rng.state()), c.states[i]) << c.seed << " step " << i;
            EXPECT_EQ(v, c.values[i]) << c.seed << " step " << i;
        }
    }
}

// The same step by another road: the 64-bit product from 32-bit halves, the sine's
// leading bits through memcpy, the value through ldexp.
uint64_t referenceStep(uint64_t x) {
    const uint64_t a = 0x5DEECE66Dull;
    const uint64_t xl = x & 0xFFFFFFFFu, xh = x >> 32, al = a & 0xFFFFFFFFu, ah = a >> 32;
    const uint64_t t = xl * al + ((xh * al + xl * ah) << 32) + 11;
    int64_t signedT;
    std::memcpy(&signedT, &t, sizeof t);
    const int64_t shifted =
        signedT >= 0 ? signedT / 65536 : -((-(signedT + 1)) / 65536) - 1;  // floor division
    const double s = std::sin(static_cast<double>(shifted));
    uint64_t bits;
    std::memcpy(&bits, &s, sizeof s);
    return (t + (bits >> 32)) % (uint64_t{1} << 48);
}

float referenceValue(uint64_t x) {
    return static_cast<float>(std::ldexp(static_cast<double>(x / (1u << 18)), -30));
}

TEST(StrandRandom, AgreesWithIndependentStepOverManySeeds) {
    std::vector<int64_t> seeds = {std::numeric_limits<int64_t>::min(),
                                  std::numeric_limits<int64_t>::max(), -1, 0x7FFFFFFFFFFF};
    for (int hair = 0; hair < 200000; hair += 997) {
        seeds.push_back(StrandRandom::rootSeed(hair % 50, hair));
        seeds.push_back(StrandRandom::shapeSeed(hair % 50, hair));
    }
    for (int64_t seed : seeds) {
        StrandRandom rng(seed);
        uint64_t x = static_cast<uint64_t>(seed);
        for (int i = 0; i < 12; ++i) {
            const float v = rng.next();
            x = referenceStep(x);
            ASSERT_EQ(static_cast<uint64_t>(rng.state()), x) << seed << " step " << i;
            ASSERT_EQ(v, referenceValue(x));
            ASSERT_GE(v, 0.0f);
            ASSERT_LE(v, 1.0f);
        }
    }
}

TEST(StrandRandom, TopValuesRoundToOne) {
    // The 32 largest states of the value's 30 bits round to 1 in single precision.
    const int64_t top = (int64_t{1} << 30) - 1;
    EXPECT_EQ(StrandRandom(top << 18).value(), 1.0f);
    EXPECT_EQ(StrandRandom((top - 31) << 18).value(), 1.0f);
    EXPECT_LT(StrandRandom((top - 32) << 18).value(), 1.0f);
    EXPECT_EQ(StrandRandom(0xFFFFFFFFFFFF).value(), 1.0f);
}

TEST(StrandRandom, SeedsUseSixtyFourBitArithmetic) {
    EXPECT_EQ(StrandRandom::rootSeed(7, 2000000000), int64_t{2000000000} * 82093 + 7);
    EXPECT_EQ(StrandRandom::shapeSeed(7, 2000000000), int64_t{2000000000} * 84903249 + 7);
    EXPECT_EQ(StrandRandom::rootSeed(3, 5), 410468);
}

}  // namespace
}  // namespace LumoUtils
