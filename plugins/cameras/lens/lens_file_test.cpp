/*
 * Checks the lens file reader by writing small texts to a file, loading them and comparing the
 * records or the error that comes back. Most tests go through LensFile::load, which turns an error
 * record into its code and message and releases it; tests that call the reader or init directly
 * release the record themselves. The table of records belongs to the fixture and is emptied at the
 * start of each load, so a test can load many texts in a row. The last test covers
 * MeasuredCameraDistortion::init, which picks a reader by how the file begins.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "lens_test_support.h"
#include "measured_distortion.h"

namespace LumoUtils {
namespace {

class LensFile : public LensFiles {
  protected:
    // Loads text; the error's code, or 0.
    int load(const std::string& text, std::string* message = nullptr) {
        ErrorHandle err = loadDistortionProfile(write(text).c_str(), records);
        int code = err ? err->code : 0;
        if (err) {
            EXPECT_STREQ(static_cast<const char*>(err->userData),
                         "LumoUtils::loadDistortionProfile");
            // Copied before the release below, since the text belongs to the error record.
            if (message)
                *message = err->text;
        }
        releaseErrorRecord(err);
        return code;
    }

    Table<LensCalibration> records{100};
};

// Each odd line tests one rule. "k1=9" and "k0=5" stand outside a section and are ignored, "k1 =7"
// is no key line because "=" must follow the key directly, and "other" is an unknown key whose
// value isn't parsed. The second section has no end line and simply runs to the end of the file.
const char kTwoPhotos[] =
    "version 0.7\r\n"
    "k1=9\n"
    "# Calibration photo #1 begin\n"
    "calibrationPhotoFile=C:\\photos\\a b.jpg\n"
    "focalLength=35.5\n"
    "flags=1.9\n"
    "k1=-.5\n"
    "k1 =7\n"
    "k2=+3.\n"
    "squeeze=2\n"
    "lambda_x=0.25\n"
    "lambda_y=-0.125\n"
    "other=abc\n"
    "# Calibration photo #1 end\n"
    "k0=5\n"
    "# Calibration photo #2 begin\r\n"
    "focalLength=50\n"
    "k1=0.1\n"
    "k1=0.2\n";

TEST_F(LensFile, ReadsSectionsKeysAndNumbers) {
    ASSERT_EQ(load(kTwoPhotos), 0);
    ASSERT_EQ(records.count(), 2);
    const LensCalibration& a = records[0];
    EXPECT_STREQ(a.calibrationPhotoFile, "C:\\photos\\a b.jpg");
    EXPECT_FLOAT_EQ(a.focalLength, 35.5f);
    // 1.9 is cut to 1, not rounded.
    EXPECT_EQ(a.flags, 1);
    EXPECT_DOUBLE_EQ(a.coefficients.k0, 1);
    EXPECT_DOUBLE_EQ(a.coefficients.k1, -0.5);
    EXPECT_DOUBLE_EQ(a.coefficients.k2, 3);
    EXPECT_DOUBLE_EQ(a.coefficients.squeeze, 2);
    EXPECT_DOUBLE_EQ(a.coefficients.lambdaX, 0.25);
    EXPECT_DOUBLE_EQ(a.coefficients.lambdaY, -0.125);
    const LensCalibration& b = records[1];
    EXPECT_FLOAT_EQ(b.focalLength, 50);
    // Nothing carries over from the first photo: keys that are absent keep the defaults of a new
    // record.
    EXPECT_EQ(b.flags, 0);
    // The later of two equal keys wins.
    EXPECT_DOUBLE_EQ(b.coefficients.k1, 0.2);
    EXPECT_DOUBLE_EQ(b.coefficients.k0, 1);
    EXPECT_DOUBLE_EQ(b.coefficients.squeeze, 1);
}

// Both numbers must be read and the major one must not be above 0, so -1.2 passes. The message
// shows the reader's starting values 42 and 5 for what was not read: "version 0" gives 0.5 and
// "versionX" gives 42.5.
TEST_F(LensFile, VersionLine) {
    struct Case {
        const char* line;
        int code;
        const char* text;
    } cases[] = {
        {"version 0.7\n", 0, ""},
        {"version -1.2\n", 0, ""},
        {"version 1.0\n", 102, "Unsupported .lxlens file format - it is version 1.0, expected 0.x"},
        {"version 0\n", 102, "Unsupported .lxlens file format - it is version 0.5, expected 0.x"},
        {"versionX\n", 102, "Unsupported .lxlens file format - it is version 42.5, expected 0.x"},
    };
    for (const Case& c : cases) {
        std::string text;
        EXPECT_EQ(load(c.line, &text), c.code) << c.line;
        EXPECT_EQ(text, c.code ? c.text : "") << c.line;
        EXPECT_EQ(records.count(), 0);
    }
}

TEST_F(LensFile, BadNumbersNameTheirLine) {
    // Line counts start at the version line, 0.
    const char* bad[] = {"1e-3", "", "0.5 ", "nan", "inf", "0x10", "1.2.3", "- 1"};
    // The number must use up the whole value, so a trailing space or an exponent fails, and so
    // does an empty value.
    for (const char* value : bad) {
        std::string text;
        std::string file = std::string("version 0.1\n# Calibration photo #0 begin\nk0=1\nk1=") +
                           value + "\nk2=1\n";
        EXPECT_EQ(load(file, &text), 103) << value;
        EXPECT_EQ(text, "Bad format on line 3") << value;
        // The record read so far stays.
        ASSERT_EQ(records.count(), 1);
    }
    // No digit is required: a lone sign or point parses as zero.
    for (const char* value : {"+", "-", ".", "7."}) {
        ASSERT_EQ(
            load(std::string("version 0.1\n# Calibration photo #0 begin\nk1=") + value + "\n"), 0)
            << value;
        EXPECT_DOUBLE_EQ(records[0].coefficients.k1, value[0] == '7' ? 7 : 0) << value;
    }
}

TEST_F(LensFile, OverflowingNumbersAreFormatErrors) {
    // Past a double, past a float, past an int.
    struct Case {
        const char* key;
        // Each length passes one limit: 400 nines overflow a double, 50 fit a double but not a
        // float (about 3.4e38), and 20 are far above the largest int.
        int digits;
    } cases[] = {{"k1", 400}, {"focalLength", 50}, {"flags", 20}};
    for (auto [key, digits] : cases) {
        std::string big(digits, '9');
        EXPECT_EQ(load("version 0.1\n# Calibration photo #0 begin\n" + std::string(key) + "=" +
                       big + "\n"),
                  103)
            << key;
    }
}

TEST_F(LensFile, LongPathsAndLinesAreCut) {
    std::string path(300, 'p');
    // The line itself fits the 1024-byte buffer; it is the 260-byte field that cuts the path, to
    // 259 characters and a terminator.
    ASSERT_EQ(
        load("version 0.1\n# Calibration photo #0 begin\ncalibrationPhotoFile=" + path + "\n"), 0);
    EXPECT_EQ(std::strlen(records[0].calibrationPhotoFile), 259u);
    // A line past 1023 characters goes on as a line of its own: here a key line.
    std::string longLine = "x" + std::string(1022, ' ') + "k1=0.5\n";
    // "x" and 1022 spaces fill one read of 1023 characters, so the next read starts exactly at
    // "k1=0.5".
    ASSERT_EQ(load("version 0.1\n# Calibration photo #0 begin\n" + longLine), 0);
    EXPECT_DOUBLE_EQ(records[0].coefficients.k1, 0.5);
}

TEST_F(LensFile, UnreadableAndEmptyFiles) {
    std::string text;
    ErrorHandle err = loadDistortionProfile("/nonexistent/a.lxlens", records);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->code, 101);
    EXPECT_STREQ(err->text, "Cannot open lens file `/nonexistent/a.lxlens'");
    releaseErrorRecord(err);
    EXPECT_EQ(load("version 0.0\n"), 0);
    EXPECT_EQ(records.count(), 0);
}

TEST_F(LensFile, InitDispatchesOnTheFirstLine) {
    MeasuredCameraDistortion d;
    ErrorHandle err = d.init(write("versionless\n# Calibration photo #0 begin\n").c_str());
    // Only the first seven characters count: this is a lens-format file.
    ASSERT_TRUE(err);
    // Code 102 comes from the lens reader, which proves that init handed the file to it.
    EXPECT_EQ(err->code, 102);
    releaseErrorRecord(err);
    err = d.init(write("").c_str());
    ASSERT_TRUE(err);
    EXPECT_EQ(err->code, -2);
    EXPECT_STREQ(err->text, "Short read");
    releaseErrorRecord(err);
    err = d.init("/nonexistent/b.lxlens");
    ASSERT_TRUE(err);
    // A missing file is reported by init itself, with its own code and source name, not with the
    // 101 of loadDistortionProfile.
    EXPECT_EQ(err->code, -1);
    EXPECT_STREQ(static_cast<const char*>(err->userData),
                 "LumoUtils::MeasuredCameraDistortion::init");
    releaseErrorRecord(err);
    // The same object loads a good file after three failures.
    err = d.init(write(kTwoPhotos).c_str());
    EXPECT_FALSE(err);
    EXPECT_EQ(d.calibrations.count(), 2);
    // Selection comes later: the current set is still the identity.
    EXPECT_EQ(d.coefficients.k1, 0.0);
}

}  // namespace
}  // namespace LumoUtils
