#include "ies_profile.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace LumoUtils {
namespace {

constexpr float kPi = 3.1415927f;

// An LM-63 text of one lamp: the header line, then the angles and the candela table by column.
std::string iesText(int type, const std::vector<float>& vertical,
                    const std::vector<float>& horizontal, const std::vector<float>& candela,
                    float lumens = 1000, const std::string& dims = "0 0 0",
                    const std::string& tilt = "TILT=NONE") {
    std::string s = "IESNA:LM-63-2002\n[TEST] profile\n" + tilt + "\n";
    char line[256];
    std::snprintf(line, sizeof line, "1 %g 1 %zu %zu %d 2 %s\n1 1 100\n", lumens, vertical.size(),
                  horizontal.size(), type, dims.c_str());
    s += line;
    auto list = [&](const std::vector<float>& v) {
        for (float x : v) {
            std::snprintf(line, sizeof line, "%g ", x);
            s += line;
        }
        s += "\n";
    };
    list(vertical);
    list(horizontal);
    list(candela);
    return s;
}

struct Parsed {
    IESProfile profile;
    ErrorHandle error = nullptr;
    explicit Parsed(const std::string& text, const char* name = "test.ies") {
        error = profile.parseIESText(text.data(), text.size(), name);
    }
    ~Parsed() { releaseErrorRecord(error); }
    std::string message() const { return error ? error->text : ""; }
};

Point3 direction(float horizontalDeg, float verticalDeg) {
    // Type C: the vertical angle from straight down, the horizontal one from +x towards +y.
    const float h = horizontalDeg / 57.295776f, v = verticalDeg / 57.295776f;
    return {std::sin(v) * std::cos(h), std::sin(v) * std::sin(h), -std::cos(v)};
}

TEST(IESReader, ReadsHeaderTableAndFlux) {
    Parsed p(iesText(1, {0, 45, 90}, {0, 90}, {100, 50, 10, 80, 40, 5}, 1200, "0.5 0.25 0"));
    ASSERT_EQ(p.error, nullptr) << p.message();
    const IESProfile& ies = p.profile;
    EXPECT_EQ(ies.photometricType, 1);
    EXPECT_EQ(ies.numVertical, 3);
    EXPECT_EQ(ies.numHorizontal, 2);
    EXPECT_FLOAT_EQ(ies.candelaAt(1, 0), 80);
    EXPECT_FLOAT_EQ(ies.totalLumens, 1200);
    EXPECT_EQ(ies.units, 2);
    EXPECT_EQ(ies.shapeType, kIESRectangle);
    EXPECT_TRUE(ies.mirrorFirst && ies.mirrorSecond);  // 0..90: a quadrant
    // Straight down, at both table angles.
    EXPECT_NEAR(ies.evalCandela({0, 0, -1}, kCandelaBilinear, false), 100 / kPi, 1e-4f);
    EXPECT_NEAR(ies.evalCandela(direction(90, 45), kCandelaBilinear, false), 40 / kPi, 1e-3f);
    EXPECT_NEAR(ies.evalCandela(direction(10, 50), kCandelaLowerBracket, false), 50 / kPi, 1e-4f);
}

TEST(IESReader, TiltLinesAndMultipliers) {
    // The keyword and value in lower case; its four lines would otherwise be read as numbers.
    std::string text =
        iesText(1, {0, 90}, {0}, {10, 20}, 500, "0 0 0", "tilt=include\n1\n2\n0 90\n1 1");
    Parsed tilted(text);
    ASSERT_EQ(tilted.error, nullptr) << tilted.message();
    EXPECT_FLOAT_EQ(tilted.profile.candelaAt(0, 1), 20);
    // A tilt file name is ignored, however long.
    Parsed named(
        iesText(1, {0, 90}, {0}, {10, 20}, 500, "0 0 0", "TILT=" + std::string(300, 'f') + ".tlt"));
    ASSERT_EQ(named.error, nullptr) << named.message();
    // The candela multiplier and the ballast factor scale the table.
    std::string scaled = "TILT=NONE\n1 500 2.0 2 1 1 2 0 0 0\n0.5 1 100\n0 90\n0\n10 20\n";
    Parsed s(scaled);
    ASSERT_EQ(s.error, nullptr) << s.message();
    EXPECT_FLOAT_EQ(s.profile.candelaAt(0, 0), 10);
    EXPECT_FLOAT_EQ(s.profile.candelaAt(0, 1), 20);
}

TEST(IESReader, NumbersIgnoreTheProcessLocale) {
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    IESProfile ies;
    const std::string path = testing::TempDir() + "/locale.ies";
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    const std::string text = iesText(1, {0, 90.5f}, {0}, {12.25f, 2.5f});
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    ErrorHandle err = ies.loadIESProfile(path.c_str());
    EXPECT_EQ(err, nullptr);
    releaseErrorRecord(err);
    EXPECT_FLOAT_EQ(ies.verticalAngles[1], 90.5f);
    EXPECT_FLOAT_EQ(ies.candelaAt(0, 0), 12.25f);
    EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), before);
    std::remove(path.c_str());
}

TEST(IESReader, RefusesBrokenFiles) {
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    const std::string good = iesText(1, {0, 45, 90}, {0, 90}, {1, 2, 3, 4, 5, 6});
    const Case cases[] = {
        {"no tilt line", "IESNA:LM-63\n[TEST] x\n1 2 3\n",
         "File \"f.ies\" does not contain photometric data"},
        {"short header", "TILT=NONE\n1 1000 1 3 2\n", "Error in IES profile format \"f.ies\""},
        {"no ballast line", "TILT=NONE\n1 1000 1 3 2 1 2 0 0 0\n",
         "Error in IES profile format \"f.ies\""},
        {"no vertical angle", "TILT=NONE\n1 1000 1 0 2 1 2 0 0 0\n1 1 1\n0 90\n",
         "Error in IES profile format \"f.ies\""},
        {"negative count", "TILT=NONE\n1 1000 1 3 -2 1 2 0 0 0\n1 1 1\n0 1 2\n",
         "Error in IES profile format \"f.ies\""},
        {"counts the file cannot hold",
         "TILT=NONE\n1 1000 1 100000 100000 1 2 0 0 0\n1 1 1\n0 1 2\n",
         "Error in IES profile format \"f.ies\""},
        {"count past int", "TILT=NONE\n1 1000 1 99999999999 2 1 2 0 0 0\n1 1 1\n",
         "Error in IES profile format \"f.ies\""},
        {"truncated table", good.substr(0, good.size() - 4),
         "Error in IES profile format \"f.ies\""},
        {"truncated angles", good.substr(0, good.find("0 90 \n") + 2),
         "Error in IES profile format \"f.ies\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Parsed p(c.text, "f.ies");
        ASSERT_NE(p.error, nullptr);
        EXPECT_EQ(p.error->code, -1);
        EXPECT_EQ(p.error->userData, nullptr);
        EXPECT_EQ(p.message(), c.message);
    }
    IESProfile ies;
    ErrorHandle err = ies.parseIESFile(nullptr);
    ASSERT_NE(err, nullptr);
    EXPECT_STREQ(err->text, "No IES profile specified");
    releaseErrorRecord(err);
    err = ies.parseIESFile("/nonexistent/lamp.ies");
    ASSERT_NE(err, nullptr);
    EXPECT_STREQ(err->text, "Cannot open IES profile \"/nonexistent/lamp.ies\"");
    releaseErrorRecord(err);
    // A failed load leaves no table: the light is uniform.
    EXPECT_FALSE(ies.hasTable());
    EXPECT_FLOAT_EQ(ies.evalCandela({0, 0, -1}, kCandelaSmooth, false), 1.0f);
}

TEST(IESReader, UnreadableValuesStayZero) {
    // The scan stops at the first value it can't convert: that one and the rest are 0.
    Parsed p("TILT=NONE\n1 1000 1 3 1 1 2 0 0 0\n1 1 1\n0 45 90\n0\n7 x 9\n");
    ASSERT_EQ(p.error, nullptr) << p.message();
    EXPECT_FLOAT_EQ(p.profile.candelaAt(0, 0), 7);
    EXPECT_FLOAT_EQ(p.profile.candelaAt(0, 1), 0);
    EXPECT_FLOAT_EQ(p.profile.candelaAt(0, 2), 0);
}

TEST(IESCandela, SymmetryFolds) {
    // One horizontal angle: every direction reads column 0.
    Parsed single(iesText(1, {0, 90, 180}, {0}, {30, 20, 10}));
    ASSERT_EQ(single.error, nullptr);
    for (float h : {0.0f, 100.0f, 200.0f, 300.0f})
        EXPECT_NEAR(single.profile.evalCandela(direction(h, 90), kCandelaBilinear, false), 20 / kPi,
                    1e-4f);

    struct Case {
        const char* what;
        int type;
        std::vector<float> horizontal;
        Point3 a, b;  // directions that the fold makes equal
    };
    const Point3 d(0.48f, 0.36f, -0.8f);
    const Case cases[] = {
        {"C 0..180 mirrors y", 1, {0, 60, 120, 180}, d, {d.x, -d.y, d.z}},
        {"C 90..270 mirrors x", 1, {90, 150, 210, 270}, d, {-d.x, d.y, d.z}},
        {"B 0..90 mirrors y", 2, {0, 30, 60, 90}, {0.36f, 0.48f, -0.8f}, {0.36f, -0.48f, -0.8f}},
        {"A 0..90 mirrors x", 3, {0, 30, 60, 90}, {0.48f, 0.36f, -0.8f}, {-0.48f, 0.36f, -0.8f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> table;
        for (std::size_t h = 0; h < c.horizontal.size(); ++h)
            for (float v : {10.0f, 20.0f, 30.0f, 40.0f})
                table.push_back(v * float(h + 1));
        const std::vector<float> vertical =
            c.type == 1 ? std::vector<float>{0, 30, 60, 90} : std::vector<float>{-90, -30, 30, 90};
        Parsed p(iesText(c.type, vertical, c.horizontal, table));
        ASSERT_EQ(p.error, nullptr);
        for (int mode : {kCandelaLowerBracket, kCandelaBilinear, kCandelaSmooth}) {
            const float va = p.profile.evalCandela(c.a, mode, false);
            EXPECT_NEAR(va, p.profile.evalCandela(c.b, mode, false), 1e-4f) << mode;
            EXPECT_GT(va, 0);
        }
    }

    // 90..270: the table's own columns are read where they stand.
    Parsed half(iesText(1, {0, 90}, {90, 180, 270}, {1, 1, 2, 2, 3, 3}));
    ASSERT_EQ(half.error, nullptr);
    EXPECT_NEAR(half.profile.evalCandela(direction(90, 45), 0, false), 1 / kPi, 1e-5f);
    EXPECT_NEAR(half.profile.evalCandela(direction(180, 45), 0, false), 2 / kPi, 1e-5f);
    EXPECT_NEAR(half.profile.evalCandela(direction(0, 45), 0, false), 2 / kPi, 1e-5f);
    EXPECT_NEAR(half.profile.evalCandela(direction(269.9f, 45), 1, false), 3 / kPi, 1e-3f);
}

TEST(IESCandela, LowerBracketFindsTheAngleAtOrBelowInEveryTable) {
    // Rising tables, both axes: every cell's value names its column and row.
    std::vector<float> vertical, horizontal, table;
    for (int v = 0; v <= 72; ++v)
        vertical.push_back(2.5f * float(v));
    for (int h = 0; h <= 71; ++h)
        horizontal.push_back(5.0f * float(h));
    for (std::size_t h = 0; h < horizontal.size(); ++h)
        for (std::size_t v = 0; v < vertical.size(); ++v)
            table.push_back(float(1000 * h + v));
    Parsed p(iesText(1, vertical, horizontal, table));
    ASSERT_EQ(p.error, nullptr);
    int wrong = 0;
    for (int h = 0; h < 71; ++h)
        for (int v = 0; v < 72; ++v) {
            const float got =
                p.profile.evalCandela(direction(5.0f * float(h) + 2.5f, 2.5f * float(v) + 1.25f),
                                      kCandelaLowerBracket, false) *
                kPi;
            wrong += std::fabs(got - float(1000 * h + v)) > 0.05f;
        }
    EXPECT_EQ(wrong, 0);

    // Angles out of order are searched by halving, as the lookup is defined: 45 lies below
    // the middle angle (60), so the search ends at the first row, not at 30's.
    Parsed shuffled(iesText(1, {0, 60, 30, 90}, {0}, {1, 2, 3, 4}));
    ASSERT_EQ(shuffled.error, nullptr);
    EXPECT_NEAR(shuffled.profile.evalCandela(direction(0, 45), kCandelaLowerBracket, false) * kPi,
                1, 1e-4f);
}

TEST(IESCandela, WrapsPastTheLastColumnToTheFirst) {
    std::vector<float> horizontal;
    for (int h = 0; h <= 345; h += 15)
        horizontal.push_back(float(h));
    std::vector<float> table(horizontal.size() * 2, 0);
    table[0] = table[1] = 100;                               // column 0
    table[table.size() - 2] = table[table.size() - 1] = 40;  // column 345
    Parsed p(iesText(1, {0, 90}, horizontal, table));
    ASSERT_EQ(p.error, nullptr);
    // 350 is a third of the way from 345 to 360 (column 0 again).
    EXPECT_NEAR(p.profile.evalCandela(direction(350, 45), kCandelaBilinear, false),
                (40 + (100 - 40) / 3.0f) / kPi, 1e-2f);
    // The upper half is dark when asked for.
    EXPECT_EQ(p.profile.evalCandela({0, 0, 1}, kCandelaBilinear, true), 0);
}

TEST(IESCandela, SmoothMode) {
    // A quadratic column: the smooth curve through 30 and 60 shaped by 0 and 90 follows it.
    Parsed column(iesText(1, {0, 30, 60, 90}, {0}, {0, 100, 400, 900}));
    ASSERT_EQ(column.error, nullptr);
    EXPECT_NEAR(column.profile.evalCandela(direction(0, 45), kCandelaSmooth, false), 225 / kPi,
                1e-2f);
    EXPECT_NEAR(column.profile.evalCandela(direction(0, 45), kCandelaBilinear, false), 250 / kPi,
                1e-2f);
    for (int j = 0; j < 4; ++j)
        EXPECT_NEAR(
            column.profile.evalCandela(direction(0, 30.0f * float(j)), kCandelaSmooth, false),
            column.profile.candelaAt(0, j) / kPi, 2e-2f)
            << j;

    // Small tables: the smooth mode is the bilinear one.
    Parsed small(iesText(1, {0, 40, 90}, {0, 50, 90}, {9, 5, 1, 8, 4, 2, 7, 3, 3}));
    ASSERT_EQ(small.error, nullptr);
    for (const Point3& d : {direction(20, 20), direction(70, 65), direction(33, 80)})
        EXPECT_FLOAT_EQ(small.profile.evalCandela(d, kCandelaSmooth, false),
                        small.profile.evalCandela(d, kCandelaBilinear, false));

    // A full table: values at its samples are reproduced in every smooth combination.
    std::vector<float> horizontal, vertical, table;
    for (int h = 0; h < 360; h += 30)
        horizontal.push_back(float(h));
    for (int v = 0; v <= 180; v += 20)
        vertical.push_back(float(v));
    for (std::size_t h = 0; h < horizontal.size(); ++h)
        for (std::size_t v = 0; v < vertical.size(); ++v)
            table.push_back(100 + 50 * std::sin(float(h)) + float(v * 7 % 13));
    Parsed full(iesText(1, vertical, horizontal, table));
    ASSERT_EQ(full.error, nullptr);
    for (int h : {1, 5, 11})
        for (int v : {1, 4, 7})
            EXPECT_NEAR(full.profile.evalCandela(direction(horizontal[h], vertical[v]),
                                                 kCandelaSmooth, false),
                        full.profile.candelaAt(h, v) / kPi, 5e-2f)
                << h << "," << v;
}

TEST(IESCandela, TotalLumensIsTheSphereSum) {
    // Linear from 1000 down to 0: the integral is 2000 pi = 6283.2; the sum over the sphere
    // grid the flux is defined by gives a little more.
    Parsed linear(iesText(1, {0, 90, 180}, {0}, {1000, 500, 0}, 0));
    ASSERT_EQ(linear.error, nullptr);
    EXPECT_NEAR(linear.profile.totalLumens, 6289.47f, 0.05f);
    // The lower half alone: 2000 pi (1 - 1/pi) = 4283.2, again a little more.
    EXPECT_NEAR(linear.profile.computeTotalLumens(true), 4283.2f, 12.0f);
    EXPECT_GT(linear.profile.computeTotalLumens(true), 4283.2f);
    // Absolute photometry (-1 lumens per lamp) is measured the same way.
    Parsed absolute(iesText(1, {0, 180}, {0}, {100, 100}, -1));
    ASSERT_EQ(absolute.error, nullptr);
    EXPECT_NEAR(absolute.profile.totalLumens, 4 * kPi * 100, 2.0f);
}

TEST(IESShape, ClassifiesAndSamples) {
    struct Case {
        float w, l, h;
        int shape;
    };
    const Case cases[] = {{0, 0, 0, kIESPoint},
                          {1, 2, 0, kIESRectangle},
                          {1, 2, 3, kIESRectangle},
                          {-1, 0, 0, kIESCircle},
                          {-1, 0, -1, kIESSphere},
                          {-1, 0, 2, kIESVerticalCylinder},
                          {0, 2, -1, kIESHorizontalCylinderLength},
                          {2, 0, -1, kIESHorizontalCylinderWidth},
                          {-1, 2, 0, kIESEllipseLength},
                          {2, -1, 1, kIESEllipseWidth},
                          {-1, 2, -1, kIESEllipsoidLength},
                          {2, -1, -1, kIESEllipsoidWidth},
                          {1, 0, -1, kIESHorizontalCylinderWidth},
                          {0, -1, 0, kIESPoint}};
    for (const Case& c : cases) {
        IESProfile ies;
        ies.setShapeDims(c.w, c.l, c.h);
        EXPECT_EQ(ies.shapeType, c.shape) << c.w << " " << c.l << " " << c.h;
        // Every sample lies within the opening's half extents.
        for (float u : {0.0f, 0.3f, 0.99f})
            for (float v : {0.0f, 0.6f, 0.99f}) {
                const Point3 p = ies.sampleLuminousShape(u, v, 0.5f);
                EXPECT_LE(std::fabs(p.x), std::fabs(c.w) + std::fabs(c.h) + 1e-5f);
                EXPECT_LE(std::fabs(p.y), std::fabs(c.w) + std::fabs(c.l) + std::fabs(c.h) + 1e-5f);
                EXPECT_LE(std::fabs(p.z), std::fabs(c.w) + std::fabs(c.h) + 1e-5f);
            }
    }
    // A circle written in the length field, in feet.
    Parsed circle("TILT=NONE\n1 100 1 2 1 1 1 0 -2 0\n1 1 1\n0 90\n0\n1 1\n");
    ASSERT_EQ(circle.error, nullptr);
    int shape = -1;
    const Point3 dims = circle.profile.getShapeDims(shape);
    EXPECT_EQ(shape, kIESCircle);
    EXPECT_FLOAT_EQ(dims.x, -2 * 0.3048f);
    EXPECT_FLOAT_EQ(dims.y, 0);
    // u = 1 reaches the rim: radius 1 ft = 0.3048 m = 0.6096 scene units of half a metre.
    const Point3 rim = circle.profile.sampleLuminousShape(0.9999999f, 0, 0.5f);
    EXPECT_NEAR(rim.x, 0.6096f, 1e-4f);
    // A rectangle sample in metres.
    IESProfile rect;
    rect.setShapeDims(2, 4, 0);
    const Point3 corner = rect.sampleLuminousShape(1, 0, 1);
    EXPECT_FLOAT_EQ(corner.x, 1);
    EXPECT_FLOAT_EQ(corner.y, -2);
}

}  // namespace
}  // namespace LumoUtils
