// The renderer's own lens-calibration files (".lxlens"): a version line, then sections of
// key=value lines, one section per calibration photo.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "measured_distortion.h"
#include "open_file.h"

namespace LumoUtils {

namespace {

char kSource[] = "LumoUtils::loadDistortionProfile";

// Sign, digits, optionally "." and digits; built digit by digit as the files were written.
// False for anything else, and for a value that overflows.
bool parseLensNumber(const char* s, double& out) {
    if (!*s)
        return false;
    bool negative = *s == '-';
    if (*s == '+' || *s == '-')
        ++s;
    double v = 0;
    for (; *s >= '0' && *s <= '9'; ++s)
        v = 10 * v + (*s - '0');
    if (*s == '.') {
        double w = 0.1;
        for (++s; *s >= '0' && *s <= '9'; ++s, w *= 0.1)
            v += (*s - '0') * w;
    }
    if (*s || !std::isfinite(v))
        return false;
    out = negative ? -v : v;
    return true;
}

// The value of `key=` at the start of line, or null.
const char* keyValue(const char* line, const char* key) {
    std::size_t n = std::strlen(key);
    return std::strncmp(line, key, n) == 0 && line[n] == '=' ? line + n + 1 : nullptr;
}

// Stores one key line into the record; false when its number breaks the grammar or does not
// fit the field.
bool applyKeyLine(const char* line, LensCalibration& r) {
    if (const char* v = keyValue(line, "calibrationPhotoFile")) {
        std::size_t n = std::min(std::strlen(v), sizeof r.calibrationPhotoFile - 1);
        std::memcpy(r.calibrationPhotoFile, v, n);
        r.calibrationPhotoFile[n] = '\0';
        return true;
    }
    static const char* const kNumberKeys[] = {"focalLength", "flags",   "k0",       "k1",
                                              "k2",          "squeeze", "lambda_x", "lambda_y"};
    for (int k = 0; k < 8; ++k) {
        const char* v = keyValue(line, kNumberKeys[k]);
        if (!v)
            continue;
        double d;
        if (!parseLensNumber(v, d))
            return false;
        if (k == 0) {
            if (std::fabs(d) > FLT_MAX)
                return false;
            r.focalLength = float(d);
        } else if (k == 1) {
            if (!(std::fabs(d) < double(INT_MAX)))
                return false;
            r.flags = int(d);
        } else {
            r.coefficients[k - 2] = d;
        }
        return true;
    }
    return true;
}

}  // namespace

ErrorHandle loadDistortionProfile(const char* path, Table<LensCalibration>& records) {
    records.setCount(0);
    ErrorHandle err = nullptr;
    std::FILE* f = openFile(path, "rt");
    if (!f) {
        makeErrorRecord(err, kSource, 101, "Cannot open lens file `%s'", path ? path : "");
        return err;
    }
    char line[1024];
    int current = -1;  // index of the record the key lines fill
    for (int lineNo = 0; std::fgets(line, sizeof line, f); ++lineNo) {
        line[std::strcspn(line, "\r\n")] = '\0';
        if (lineNo == 0) {
            int major = 42, minor = 5;
            if (std::sscanf(line, "version %d.%d", &major, &minor) != 2 || major > 0) {
                std::fclose(f);
                makeErrorRecord(err, kSource, 102,
                                "Unsupported .lxlens file format - it is version %d.%d, "
                                "expected %d.x",
                                major, minor, 0);
                return err;
            }
            continue;
        }
        int photo;
        char word[1024];
        if (std::sscanf(line, "# Calibration photo #%d %1023s", &photo, word) == 2) {
            if (std::strcmp(word, "begin") == 0) {
                records.append(LensCalibration());
                current = records.count() - 1;
            } else if (std::strcmp(word, "end") == 0) {
                current = -1;
            }
            continue;
        }
        if (current >= 0 && !applyKeyLine(line, records[current])) {
            std::fclose(f);
            makeErrorRecord(err, kSource, 103, "Bad format on line %d", lineNo);
            return err;
        }
    }
    std::fclose(f);
    return nullptr;
}

}  // namespace LumoUtils
