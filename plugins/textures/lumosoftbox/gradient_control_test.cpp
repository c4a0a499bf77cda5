/*
 * Checks gradients without a window, first as evaluators and then through gradient files. The knot
 * tests set positions and colours directly and compare evaluated colours, including an empty
 * gradient and knots that coincide. The file tests save to a temporary path, load into a second
 * control and compare; the bad files are made by cutting or patching the bytes of a valid one, and
 * each must leave the receiving control as it was.
 */
#include "gradient_control.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "gradient_file.h"

namespace {

// White up to 0.85, then down to black at 1. The uneven spacing makes it a stricter sample than
// the cleared gradient.
void frameDefaults(GradientControl& g) {
    g.ResizeKnots(3);
    g.SetPoint(0, 0.0f, Color(1, 1, 1));
    g.SetPoint(1, 0.85f, Color(1, 1, 1));
    g.SetPoint(2, 1.0f, Color(0, 0, 0));
    g.Rebuild();
}

TEST(GradientKnots, ClearedGradientRunsFromBlackToWhiteAndClamps) {
    GradientControl g;
    // Moves and colours a knot first, so that Clear has something to put back.
    g.SetPoint(0, 0.3f, Color(1, 0, 0));
    g.Clear();
    ASSERT_EQ(g.NumPoints(), 2);
    // Positions outside the knots take the colour of the nearest end: -1 gives black and 2 gives
    // white.
    struct {
        float x, grey;
    } cases[] = {{0.5f, 0.5f}, {-1, 0}, {2, 1}};
    for (auto c : cases) {
        Color v = g.Evaluate(c.x);
        EXPECT_NEAR(v.r, c.grey, 1e-6) << c.x;
        EXPECT_NEAR(v.g, c.grey, 1e-6) << c.x;
        EXPECT_NEAR(v.b, c.grey, 1e-6) << c.x;
    }
    EXPECT_EQ(g.RangeStart(), 0.0f);
    EXPECT_EQ(g.RangeWidth(), 1.0f);
}

TEST(GradientKnots, FrameKnotsFallToBlackPastTheirMiddleKnot) {
    GradientControl g;
    frameDefaults(g);
    // 0.925 is halfway between 0.85 and 1, where straight interpolation would give 0.5; the curved
    // channels give 0.625.
    EXPECT_NEAR(g.Evaluate(0.925f).r, 0.625f, 1e-5);
    // Between two white knots the curve must stay flat, although the next knot drops to black.
    EXPECT_NEAR(g.Evaluate(0.5f).g, 1.0f, 1e-6);
    EXPECT_NEAR(g.Evaluate(1.0f).b, 0.0f, 1e-6);
}

TEST(GradientKnots, EmptyGradientIsWhiteAndOutOfRangeKnotsAreIgnored) {
    GradientControl g;
    g.ResizeKnots(0);
    g.Rebuild();
    // With no knots even index 0 is out of range, so this black knot is dropped and the colour
    // stays white, 1 + 1 + 1.
    g.SetPoint(0, 0.5f, Color(0, 0, 0));
    Color c = g.Evaluate(0.5f);
    EXPECT_EQ(c.r + c.g + c.b, 3.0f);
    // A value that no knot has, to show that GetPoint leaves its output alone.
    float p = -7;
    g.GetPoint(0, p, &c);
    EXPECT_EQ(p, -7.0f);
}

TEST(GradientKnots, FitCoversTheKnots) {
    GradientControl g;
    g.ResizeKnots(2);
    g.SetPoint(0, 0.5f, Color(0, 0, 0));
    g.SetPoint(1, 0.5f, Color(1, 1, 1));
    g.Fit();
    EXPECT_FLOAT_EQ(g.RangeStart(), 0.5f);
    EXPECT_FLOAT_EQ(g.RangeStart() + g.RangeWidth(), 1.5005f);

    GradientControl f;
    frameDefaults(f);
    f.SetPoint(0, -0.25f, Color(1, 1, 1));
    // The positions are now -0.25, 0.85 and 1, so the width is 1 + 0.25 = 1.25.
    f.Fit();
    EXPECT_FLOAT_EQ(f.RangeStart(), -0.25f);
    EXPECT_FLOAT_EQ(f.RangeWidth(), 1.25f);
}

class GradientFile : public ::testing::Test {
  protected:
    // Removing a file that was not written is no error, so tests that create none can share this.
    void TearDown() override { std::filesystem::remove(path); }
    std::vector<unsigned char> read() {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void write(const std::vector<unsigned char>& bytes) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // The process id keeps test runs at the same time out of each other's file.
    std::string path = (std::filesystem::temp_directory_path() /
                        ("lumosoftbox_grd_" + std::to_string(::getpid()) + ".grd"))
                           .string();
};

TEST_F(GradientFile, SavedFileHasThePartsLayoutAndLoadsBack) {
    GradientControl g;
    ASSERT_EQ(saveGradientFile(path.c_str(), g), GradientFileResult::ok);
    std::vector<unsigned char> bytes = read();
    // Two knots: 20 + 16 * 2 = 52.
    ASSERT_EQ(bytes.size(), 52u);
    const unsigned char head[8] = {0x00, 0x9D, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};
    EXPECT_TRUE(std::equal(head, head + 8, bytes.begin()));

    GradientControl f;
    frameDefaults(f);
    // Differs from the [0, 1] that fitting these knots would give, so the load must take the range
    // from the file.
    f.SetRangeData(-0.5f, 2.0f);
    ASSERT_EQ(saveGradientFile(path.c_str(), f), GradientFileResult::ok);
    EXPECT_EQ(read().size(), 20u + 16 * 3);
    ASSERT_EQ(loadGradientFile(path.c_str(), g), GradientFileResult::ok);
    ASSERT_EQ(g.NumPoints(), 3);
    float p;
    Color c;
    g.GetPoint(1, p, &c);
    EXPECT_FLOAT_EQ(p, 0.85f);
    EXPECT_EQ(c.g, 1.0f);
    EXPECT_EQ(g.RangeStart(), -0.5f);
    EXPECT_EQ(g.RangeWidth(), 2.0f);
    EXPECT_NEAR(g.Evaluate(0.925f).r, 0.625f, 1e-5) << "loaded knots are rebuilt";
}

TEST_F(GradientFile, BadFilesLeaveTheKnotsAlone) {
    GradientControl good;
    frameDefaults(good);
    ASSERT_EQ(saveGradientFile(path.c_str(), good), GradientFileResult::ok);
    const std::vector<unsigned char> valid = read();
    // Overwrites bytes in a copy of the valid file; the field must fit inside it, as the length
    // doesn't change.
    auto with = [&](size_t offset, std::vector<unsigned char> field) {
        std::vector<unsigned char> b = valid;
        std::copy(field.begin(), field.end(), b.begin() + offset);
        return b;
    };
    const std::vector<unsigned char> nan = {0x00, 0x00, 0xC0, 0x7F};
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"another format", with(0, {'P', 'N', 'G', 0})},
        {"empty", {}},
        {"only the magic", {valid.begin(), valid.begin() + 4}},
        {"truncated in the knots", {valid.begin(), valid.begin() + 30}},
        {"without the range", {valid.begin(), valid.end() - 12}},
        {"one knot", with(4, {1, 0, 0, 0})},
        {"negative count", with(4, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"more knots than it holds", with(4, {4, 0, 0, 0})},
        {"a huge count", with(4, {0, 0, 0, 0x40})},
        {"a non-finite position", with(8 + 16, nan)},
        {"a non-finite range", with(8 + 16 * 3, nan)},
    };
    // The valid file has 68 bytes: the count at 4, knot 1 at 8 + 16, the range at 8 + 16 * 3.
    // Cutting 12 bytes leaves 56, just the header and knots. A count of 4 needs 4 * 16 + 8 = 72
    // bytes after the header, but only 60 are there.
    for (const Case& c : cases) {
        write(c.bytes);
        GradientControl g;
        // A range that neither Clear nor the file would give, so any change by a failed load
        // shows.
        g.SetRangeData(0.25f, 0.5f);
        EXPECT_EQ(loadGradientFile(path.c_str(), g), GradientFileResult::invalid) << c.what;
        EXPECT_EQ(g.NumPoints(), 2) << c.what;
        EXPECT_EQ(g.RangeStart(), 0.25f) << c.what;
        EXPECT_NEAR(g.Evaluate(0.5f).r, 0.5f, 1e-6) << c.what;
    }
    GradientControl g;
    EXPECT_EQ(loadGradientFile((path + ".missing").c_str(), g), GradientFileResult::cantOpen);
    EXPECT_EQ(loadGradientFile(nullptr, g), GradientFileResult::cantOpen);
}

TEST_F(GradientFile, SaveReportsFilesThatCantBeWritten) {
    GradientControl g;
    EXPECT_EQ(saveGradientFile("/nonexistent-dir/x.grd", g), GradientFileResult::cantOpen);
    // On Linux, writes to this device fail as if the disk were full. The 52 bytes fit in the
    // stream's buffer, so the error appears only at close.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_EQ(saveGradientFile("/dev/full", g), GradientFileResult::cantWrite);
    }
}

}  // namespace
