/*
 * Runs the grid-profile reader and the fit on profiles made up as text. The fixture writes each
 * text to a file, reads it into a shared point table and returns the error code, so a test can
 * compare codes, messages or the resulting points. Grids are generated either from known
 * coefficients, to judge fitError and init, or from a known shift and turn, to judge the
 * normalisation. The word, number and median helpers are tested directly at the end.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "lens_profile_helpers.h"
#include "lens_test_support.h"
#include "measured_distortion.h"

namespace LumoUtils {
namespace {

const char kHeader[] =
    "LensProfile 1\n"
    "Format: 0 0 640 480\n"
    "Data: X Y scrPosX scrPosY dstPosX dstPosY\n";

// A 9 x 9 grid whose measured points are the expected ones pushed through `lens`: the model
// carries scrPos onto dstPos exactly with these coefficients.
std::string gridProfile(const LensCoefficients& lens, const char* extraHeader = "") {
    // extraHeader goes in before the "Data" line and must bring its own line end.
    std::string text = std::string("LensProfile 1\nFormat: 0 0 640 480\n") + extraHeader +
                       "Data: X Y scrPosX scrPosY dstPosX dstPosY\n";
    char line[256];
    for (int y = -4; y <= 4; ++y)
        for (int x = -4; x <= 4; ++x) {
            // Steps of 0.2 and 0.15 reach 0.8 and 0.6 at index 4, which is the edge of the 640 x
            // 480 screen: 0.8 * 400 + 320 = 640. The 17 digits carry each double through the text
            // unchanged.
            double s[2] = {x * 0.2, y * 0.15}, d[2];
            applyDistortionModel(d, s, lens);
            std::snprintf(line, sizeof line, "%d %d %.17g %.17g %.17g %.17g\n", x, y,
                          s[0] * 400 + 320, s[1] * 400 + 240, d[0] * 400 + 320, d[1] * 400 + 240);
            text += line;
        }
    return text;
}

// The object and the point table last for one test, so several reads within a test work on the
// same border fields, as the "Arry" test does.
class LensProfile : public LensFiles {
  protected:
    // Reads text; the error's code, or 0.
    int read(const std::string& text, std::string* message = nullptr) {
        // The temporary path string lives until the call has returned.
        ErrorHandle err = d.readLensProfile(write(text).c_str(), points);
        int code = err ? err->code : 0;
        if (err && message)
            *message = err->text;
        // The message is copied out first, because the record is given up here. On success err is
        // null and is passed all the same.
        releaseErrorRecord(err);
        return code;
    }

    MeasuredCameraDistortion d;
    Table<LensProfilePoint> points{100};
};

std::string fivePoints(const char* header = kHeader) {
    return std::string(header) +
           "0 0 320 240 320 240\n1 0 400 240 400 240\n-1 0 240 240 240 240\n"
           "0 1 320 300 320 300\n0 -1 320 180 320 180\n";
}

TEST_F(LensProfile, ReaderErrors) {
    struct Case {
        std::string text;
        int code;
        const char* message;
    } cases[] = {
        {"", -2, "Short read"},
        {"Profile\n", -3, "Format not recognized"},
        {"LensProfile\nFormat: 0 0 640 480\nData: X Y scrPosX scrPosY dstPosX\n0 0 1 1 1\n", -4,
         "Bad format, `Data:' line contains insufficient info!"},
        {"LensProfile\nData: X Y scrPosX scrPosY dstPosX dstPosY\n0 0 1 1 1 1\n", -5,
         "Bad format, `Format:' line was not present"},
        {"LensProfile\nData: X Y scrPosX scrPosY dstPosX\n0 0 1 1 1\n", -4,
         "Bad format, `Data:' line contains insufficient info!"},
        {"LensProfile\nFormat: 0 0 640\n", -5, "Bad format of `Format:' line"},
        {"LensProfile\nFormat: 0 0 abc 480\n", -8, "Bad floating-point number in `Format:' line"},
        {"LensProfile\nFormat: 0 nan 640 480\n", -8, "Bad floating-point number in `Format:' line"},
        {"LensProfile\nArry: 0 x 1 1\n", -8, "Bad floating-point number in `Format:' line"},
        {"LensProfile\nArry: 0 1e20 1 1\n", -8, "Bad floating-point number in `Format:' line"},
        {"LensProfile\nData:" +
             [] {
                 std::string s;
                 // 61 names, one more than the reader's limit of 60.
                 for (int i = 0; i < 61; ++i)
                     s += " c" + std::to_string(i);
                 return s;
             }() +
             "\n",
         -12, "Too many dataItems: 61\n"},
        {std::string(kHeader) + "0 0 1 1 1 1\n0 1 x 1 1 1\n", -8,
         "Bad floating-point number at line #5"},
        {std::string(kHeader) + "0 0 1 1 1 1 7\n", -13,
         "Error on line 4: expected 6 doubles, got 7"},
        {std::string(kHeader) + "0 0 1e999 1 1 1\n", -8, "Bad floating-point number at line #4"},
        {std::string(kHeader) + "1e12 0 1 1 1 1\n", -8, "Bad floating-point number at line #4"},
        // A blank line is a data line without values.
        {"LensProfile\nFormat: 0 0 640 480\nData: X Y scrPosX scrPosY dstPosX dstPosY\n\n", -13,
         "Error on line 4: expected 6 doubles, got 0"},
        {fivePoints() + "\n", -13, "Error on line 9: expected 6 doubles, got 0"},
        {std::string(kHeader) + "0 0 1 1 1 1\n1 0 1 1 1 1\n2 0 1 1 1 1\n3 0 1 1 1 1\n", -14,
         "Too little data points given"},
        {std::string(kHeader) + "1 0 1 1 1 1\n1 1 1 1 1 1\n2 0 1 1 1 1\n3 0 1 1 1 1\n4 4 1 1 1 1\n",
         -15, "The central grid point (0, 0) was not present"},
        {fivePoints("LensProfile\nFormat: 5 5 5 5\nData: X Y scrPosX scrPosY dstPosX dstPosY\n"),
         -21, "Screen size is zero"},
    };
    // The whole message is compared, so the line numbers and counts inside it are checked as well.
    for (const Case& c : cases) {
        std::string message;
        EXPECT_EQ(read(c.text, &message), c.code) << c.text;
        EXPECT_EQ(message, c.message) << c.text;
    }
}

TEST_F(LensProfile, PointsAreCentredNormalisedAndTurned) {
    // The measured grid sits 10 pixels right of the expected one and turned by a small angle.
    std::string text = kHeader;
    const double angle = 0.05;
    char line[200];
    for (int y = -2; y <= 2; ++y)
        for (int x = -2; x <= 2; ++x) {
            double ex = 320 + 80 * x, ey = 240 + 80 * y;
            // The expected offset turned by -angle, so the reader has to find theta = +0.05 to
            // undo it.
            double mx = 80 * x * std::cos(angle) + 80 * y * std::sin(angle);
            double my = -80 * x * std::sin(angle) + 80 * y * std::cos(angle);
            std::snprintf(line, sizeof line, "%d %d %.17g %.17g %g %g\n", x, y, 330 + mx, 240 + my,
                          ex, ey);
            text += line;
        }
    ASSERT_EQ(read(text), 0);
    ASSERT_EQ(points.count(), 25);
    // In column 0 the measured x is 330 + 80 * y * sin(angle). The y values lie evenly around 0,
    // so the median is 330 and the offset 320 - 330 = -10 pixels, or -0.025 of the half diagonal.
    EXPECT_NEAR(d.centreOffsetX, -10.0 / 400, 1e-12);
    EXPECT_NEAR(d.centreOffsetY, 0, 1e-12);
    for (int i = 0; i < points.count(); ++i) {
        EXPECT_NEAR(points[i].scrPos[0], points[i].dstPos[0], 1e-9) << i;
        EXPECT_NEAR(points[i].scrPos[1], points[i].dstPos[1], 1e-9) << i;
    }
    // Points keep the file's order, row by row: index 12 is (0, 0) and index 24 is (2, 2), which
    // lies 160 pixels right of the centre.
    EXPECT_DOUBLE_EQ(points[12].dstPos[0], 0);
    EXPECT_DOUBLE_EQ(points[24].dstPos[0], 160.0 / 400);
}

TEST_F(LensProfile, BorderComesOnlyFromAnArryLineOfFourNumbers) {
    LensCoefficients c;
    c.k1 = 0.05;
    ASSERT_EQ(read(gridProfile(c)), 0);
    LensCoefficients identity;
    // No border is set yet, so this is the error over the whole grid.
    double all = d.fitError(points, identity);
    EXPECT_GT(all, 0);
    // Five numbers must leave the border unset, hence the same error as before.
    ASSERT_EQ(read(gridProfile(c, "Arry: -4 -4 4 4 9\n")), 0);
    EXPECT_DOUBLE_EQ(d.fitError(points, identity), all);
    // The border now runs along the outermost columns and rows. Their points drop out of the sum,
    // while the inner ones still differ from the identity.
    ASSERT_EQ(read(gridProfile(c, "Arry: -4 -4 4 4\n")), 0);
    double inner = d.fitError(points, identity);
    EXPECT_LT(inner, all);
    EXPECT_GT(inner, 0);
    // fitError makes its argument current.
    EXPECT_EQ(d.coefficients.k1, 0.0);
}

TEST_F(LensProfile, FitBeatsTheIdentityAndRepeatsOnAFreshObject) {
    LensCoefficients lens;
    lens.k1 = 0.08;
    lens.k2 = -0.02;
    std::string path = write(gridProfile(lens));
    MeasuredCameraDistortion a, b;
    // A leftover record, to see that init empties the table after a fit.
    a.calibrations.append(LensCalibration());
    ASSERT_FALSE(a.init(path.c_str()));
    ASSERT_FALSE(b.init(path.c_str()));
    // The fit holds for every focal length: no stale record may replace it.
    EXPECT_EQ(a.calibrations.count(), 0);
    // Compared exactly, since both objects start from the same coefficients and the same random
    // sequence.
    for (int k = 0; k < LensCoefficients::kCount; ++k)
        EXPECT_EQ(a.coefficients[k], b.coefficients[k]) << k;
    // Copied before the fitError calls below, which replace the current coefficients.
    LensCoefficients fitted = a.coefficients;
    // Only fetches the points to measure with: reading a profile does not change the coefficients.
    ASSERT_FALSE(a.readLensProfile(path.c_str(), points));
    double identityError = a.fitError(points, LensCoefficients());
    double fittedError = a.fitError(points, fitted);
    EXPECT_LT(fittedError, 0.1 * identityError);
    EXPECT_TRUE(std::isfinite(fitted.k1));
    // A second fit starts from the first result, so it lands no worse.
    MeasuredCameraDistortion c;
    ASSERT_FALSE(c.init(path.c_str()));
    ASSERT_FALSE(c.init(path.c_str()));
    // c has read the same profile, so the points from a suit it too. The small factor allows for
    // rounding.
    EXPECT_LE(c.fitError(points, c.coefficients), fittedError * (1 + 1e-9));
}

TEST(LensProfileHelpers, WordsNumbersAndMedians) {
    // The carriage return counts as a space, so lines ending in "\r\n" give the same words.
    EXPECT_EQ(splitWhitespace(" a\tbb \n c\r\n"), (std::vector<std::string>{"a", "bb", "c"}));
    EXPECT_TRUE(splitWhitespace(" \t\n").empty());
    Table<double> v;
    // "3x" passes because only the beginning of a word has to be a number.
    EXPECT_TRUE(parseDoubles({"1.5", "-2", "3x"}, v));
    EXPECT_EQ(v.count(), 3);
    EXPECT_EQ(v[2], 3);
    EXPECT_FALSE(parseDoubles({"1", "x"}, v));
    EXPECT_FALSE(parseDoubles({"inf"}, v));
    Table<double> m;
    EXPECT_EQ(medianOfTable(m), 0);
    for (double x : {5.0, 1.0, 3.0})
        m.append(x);
    EXPECT_EQ(medianOfTable(m), 3);
    // Joins 1, 3, 5, giving an even count whose middle two are 3 and 5.
    m.append(10);
    EXPECT_EQ(medianOfTable(m), 4);
}

}  // namespace
}  // namespace LumoUtils
