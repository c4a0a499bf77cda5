// The shared cache under many threads: one open per path, eviction under a small limit,
// and the same texels whatever was evicted in between.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "ptex/cache.h"
#include "ptex/filter.h"

namespace Ptex {
namespace {

std::string samplePath(const std::string& name) {
    return std::string(LUMO_SOURCE_ROOT) + "/platform/ptex/testdata/" + name;
}

TEST(Cache, EachPathOpensOnceForEveryThread) {
    auto cache = Cache::create(1 << 20);
    std::vector<std::thread> threads;
    std::vector<std::shared_ptr<Texture>> got(8);
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            std::string error;
            got[i] = cache->get(samplePath("tri_tri.ptx"), error);
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    for (auto& t : got) {
        ASSERT_TRUE(t);
        EXPECT_EQ(t, got[0]);
    }
    std::string error;
    EXPECT_FALSE(cache->get("/no/such.ptx", error));
    EXPECT_FALSE(cache->get("/no/such.ptx", error));
    EXPECT_NE(error.find("/no/such.ptx"), std::string::npos);
    EXPECT_EQ(cache->stats().filesOpened, 1u);
}

TEST(Cache, SmallLimitEvictsButLookupsStayCorrect) {
    std::string error;
    auto reference = Cache::create(0)->get(samplePath("flatsphere_cellnoise.ptx"), error);
    ASSERT_TRUE(reference) << error;
    const size_t limit = 256 * 1024;  // a few dozen faces of a file that needs several MB
    const size_t hard = 2 * limit;    // the filters keep the texture in use throughout
    auto cache = Cache::create(limit, false, hard);
    auto tex = cache->get(samplePath("flatsphere_cellnoise.ptx"), error);
    ASSERT_TRUE(tex) << error;

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            auto filter = Filter::create(tex, {FilterType::Bilinear, true, 0});
            auto refFilter = Filter::create(reference, {FilterType::Bilinear, true, 0});
            uint32_t seed = 1234567u * (t + 1);
            for (int i = 0; i < 3000; ++i) {
                seed = seed * 1664525u + 1013904223u;
                int face = static_cast<int>(seed % tex->numFaces());
                const FaceInfo& fi = tex->faceInfo(face);
                int u = static_cast<int>((seed >> 8) % fi.ures());
                int v = static_cast<int>((seed >> 16) % fi.vres());
                float a[3], b[3];
                if (!tex->getPixel(face, u, v, a, 0, 3) ||
                    !reference->getPixel(face, u, v, b, 0, 3) || a[0] != b[0] || a[2] != b[2]) {
                    ++mismatches;
                }
                float w = static_cast<float>(seed % 100) / 400.f;
                filter->eval(a, 0, 3, face, 0.3f, 0.6f, w, 0, 0, w);
                refFilter->eval(b, 0, 3, face, 0.3f, 0.6f, w, 0, 0, w);
                if (a[1] != b[1]) {
                    ++mismatches;
                }
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
    CacheStats s = cache->stats();
    EXPECT_GT(s.blocksEvicted, 0u);
    EXPECT_LE(s.memoryUsed, hard);
    // A single face block is at most 256x256x3 floats; beyond that the limit was overrun.
    EXPECT_LE(s.peakMemory, hard + 256 * 256 * 3 * sizeof(float) + 4096);
}

// Under a limit below one face every load evicts blocks other threads are reading at that
// moment; they must keep their texels until their lookups end. Tiled, derived, triangle and
// every data type take part.
TEST(Cache, EvictionUnderReadersKeepsTheirTexels) {
    const char* files[] = {"flatsphere_cellnoise.ptx", "rmantex_text_cube.ptx",
                           "dispplane_rand_pPlane1.ptx", "tri_tri.ptx", "bordermodes_clamp.ptx"};
    const FilterType types[] = {FilterType::Point, FilterType::Bilinear, FilterType::Box,
                                FilterType::Mitchell};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        std::string error;
        auto reference = Cache::create(0)->get(samplePath(file), error);
        ASSERT_TRUE(reference) << error;
        auto cache = Cache::create(256, false, 512);
        auto tex = cache->get(samplePath(file), error);
        ASSERT_TRUE(tex) << error;
        int nchan = tex->numChannels();

        std::atomic<int> mismatches{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&, t] {
                uint32_t seed = 7654321u * (t + 1);
                for (int i = 0; i < 300; ++i) {
                    seed = seed * 1664525u + 1013904223u;
                    FilterType type = types[(seed >> 4) % 4];
                    auto filter = Filter::create(tex, {type, true, 0});
                    auto refFilter = Filter::create(reference, {type, true, 0});
                    int face = static_cast<int>(seed % tex->numFaces());
                    float u = static_cast<float>((seed >> 8) & 255) / 256.f;
                    float v = static_cast<float>((seed >> 16) & 255) / 256.f;
                    float w = static_cast<float>((seed >> 24) % 9) / 8.f;
                    float a[4] = {}, b[4] = {};
                    filter->eval(a, 0, nchan, face, u, v, w, 0, 0, w);
                    refFilter->eval(b, 0, nchan, face, u, v, w, 0, 0, w);
                    for (int c = 0; c < nchan; ++c) {
                        mismatches += a[c] != b[c];
                    }
                }
            });
        }
        for (auto& t : threads) {
            t.join();
        }
        EXPECT_EQ(mismatches.load(), 0);
        EXPECT_GT(cache->stats().blocksEvicted, 0u);
    }
}

TEST(Cache, ThreadsAskingForOneFaceAtOnceLoadItOnce) {
    std::string error;
    auto cache = Cache::create(0);
    auto tex = cache->get(samplePath("flatsphere_cellnoise.ptx"), error);
    ASSERT_TRUE(tex) << error;
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            ++ready;
            while (ready.load() < 8) {
            }
            float px[3];
            EXPECT_TRUE(tex->getPixel(17, 1, 1, px, 0, 3));
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(cache->stats().blocksLoaded, 1u);
}

// 8-bit texels are kept as stored, not widened to float.
TEST(Cache, IntegerTexelsKeepTheirStoredSize) {
    std::string error;
    auto cache = Cache::create(0);
    auto tex = cache->get(samplePath("flatsphere_cellnoise.ptx"), error);
    ASSERT_TRUE(tex) << error;
    int face = 0;
    while (tex->faceInfo(face).ures() * tex->faceInfo(face).vres() < 256 * 256) {
        ++face;
    }
    float px[3];
    ASSERT_TRUE(tex->getPixel(face, 0, 0, px, 0, 3));
    EXPECT_LT(cache->stats().memoryUsed, 256u * 256 * 3 * 2);
}

// A texture may outlive its cache (a filter holds it) and is torn down while its blocks are
// resident, some already evicted and waiting for readers.
TEST(Cache, TexturesOutliveTheirCache) {
    std::string error;
    auto cache = Cache::create(64 * 1024, false, 128 * 1024);
    auto tex = cache->get(samplePath("flatsphere_pPyramid1.ptx"), error);
    ASSERT_TRUE(tex) << error;
    auto filter = Filter::create(tex, {FilterType::Box, true, 0});
    cache.reset();
    tex.reset();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int f = t; f < 306; f += 4) {
                float out[3];
                filter->eval(out, 0, 3, f, 0.5f, 0.5f, 0.01f, 0, 0, 0.01f);
                EXPECT_TRUE(std::isfinite(out[0]));
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    filter.reset();
}

TEST(Cache, RecentlyUsedFacesSurviveEviction) {
    std::string error;
    auto cache = Cache::create(512 * 1024);
    auto tex = cache->get(samplePath("flatsphere_cellnoise.ptx"), error);
    ASSERT_TRUE(tex) << error;
    float px[3];
    ASSERT_TRUE(tex->getPixel(0, 0, 0, px, 0, 3));  // face 0 loaded first...
    for (int f = 1; f < tex->numFaces(); ++f) {
        ASSERT_TRUE(tex->getPixel(f, 0, 0, px, 0, 3));
        ASSERT_TRUE(tex->getPixel(0, 1, 1, px, 0, 3));  // ...and kept in use throughout
    }
    uint64_t loaded = cache->stats().blocksLoaded;
    ASSERT_TRUE(tex->getPixel(0, 2, 2, px, 0, 3));
    EXPECT_EQ(cache->stats().blocksLoaded, loaded) << "face 0 was evicted though in use";
    EXPECT_GT(cache->stats().blocksEvicted, 0u);
}

// Sweeps every face of tex with a bilinear filter at a width that reads level 0.
void sweep(const Filter& filter, const Texture& tex) {
    float out[3];
    for (int f = 0; f < tex.numFaces(); ++f) {
        filter.eval(out, 0, 3, f, 0.5f, 0.5f, 0.001f, 0, 0, 0.001f);
    }
}

// A texture larger than the limit is not reloaded while a filter holds it; once none does the
// limit binds it again, and the hard limit bounds it even in use.
TEST(Cache, TexturesInUseKeepTheirBlocksUpToTheHardLimit) {
    struct Case {
        size_t limit, hard;
        bool reloads;  // whether the sweep outgrows the hard limit
    } cases[] = {{1 << 20, 0, false}, {256 * 1024, 1 << 20, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hard);
        std::string error;
        auto cache = Cache::create(c.limit, false, c.hard);
        auto tex = cache->get(samplePath("flatsphere_cellnoise.ptx"), error);
        ASSERT_TRUE(tex) << error;
        auto filter = Filter::create(tex, {FilterType::Bilinear, true, 0});
        sweep(*filter, *tex);
        CacheStats first = cache->stats();
        ASSERT_GT(first.memoryUsed, c.limit) << "the sweep must need more than the limit";
        sweep(*filter, *tex);
        CacheStats second = cache->stats();
        EXPECT_EQ(second.blocksLoaded > first.blocksLoaded, c.reloads);
        EXPECT_LE(second.peakMemory, cache->hardLimit() + 256 * 256 * 3 + 4096);
        auto other = Filter::create(tex, {FilterType::Box, true, 0});
        filter.reset();
        EXPECT_GT(cache->stats().memoryUsed, c.limit) << "another filter still holds it";
        other.reset();
        EXPECT_LE(cache->stats().memoryUsed, c.limit);
    }
}

// Under the limit, what no filter holds goes before what one does, even when used later.
TEST(Cache, IdleTexturesGiveWayToTexturesInUse) {
    std::string error;
    auto cache = Cache::create(1 << 20);
    auto idle = cache->get(samplePath("flatsphere_pPyramid1.ptx"), error);
    ASSERT_TRUE(idle) << error;
    auto used = cache->get(samplePath("flatsphere_cellnoise.ptx"), error);
    ASSERT_TRUE(used) << error;
    auto filter = Filter::create(used, {FilterType::Bilinear, true, 0});
    sweep(*filter, *used);
    float px[3];
    for (int f = 0; f < idle->numFaces(); f += 8) {
        ASSERT_TRUE(idle->getPixel(f, 0, 0, px, 0, 3));
    }
    uint64_t loaded = cache->stats().blocksLoaded;
    sweep(*filter, *used);
    EXPECT_EQ(cache->stats().blocksLoaded, loaded) << "the texture in use lost blocks";
    EXPECT_GT(cache->stats().blocksEvicted, 0u);
}

}  // namespace
}  // namespace Ptex
