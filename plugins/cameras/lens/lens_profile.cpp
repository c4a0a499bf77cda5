// Measured grid profiles ("LensProfile"): header lines name the screen, the grid border and the
// data columns; each data line is one grid point, seen (scrPos) and expected (dstPos).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lens_profile_helpers.h"
#include "measured_distortion.h"
#include "open_file.h"

namespace LumoUtils {

// Skips a run of spaces, then takes a run of other characters, until the terminator. The casts
// matter because isspace is undefined for negative char values.
std::vector<std::string> splitWhitespace(const char* s) {
    std::vector<std::string> words;
    while (*s) {
        while (*s && std::isspace((unsigned char)*s))
            ++s;
        const char* start = s;
        while (*s && !std::isspace((unsigned char)*s))
            ++s;
        // Trailing spaces leave start on the terminator, which must not become an empty word.
        if (s > start)
            words.emplace_back(start, s);
    }
    return words;
}

// Converts every word even after a failure, so out has one entry per word either way. sscanf needs
// only a numeric beginning: "3x" gives 3, while "x" leaves 0 and makes the result false.
bool parseDoubles(const std::vector<std::string>& words, Table<double>& out) {
    out.setCount(int(words.size()));
    bool all = true;
    for (int i = 0; i < int(words.size()); ++i) {
        double v = 0;
        // Not-a-number, infinities and overflows are no lens numbers: they would carry into
        // every coefficient of the fit.
        if (std::sscanf(words[i].c_str(), "%lf", &v) != 1 || !std::isfinite(v))
            all = false;
        out[i] = v;
    }
    return all;
}

// The caller's order is lost, since the sort works on its own table. For 1, 3, 5, 10 the result is
// 0.5 * (3 + 5) = 4.
double medianOfTable(Table<double>& values) {
    int n = values.count();
    if (n == 0)
        return 0;
    std::sort(values.data(), values.data() + n);
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// Must be asked before a double is cast to int, because a cast of a value outside the int range is
// undefined.
bool fitsGridIndex(double v) {
    // INT_MIN stays free: it marks a border that no "Arry" line set.
    return std::fabs(v) <= 2147483647.0;
}

namespace {

char kSource[] = "LumoUtils::MeasuredCameraDistortion::readLensProfile";

// The order must match kColumnNames, as the reader uses one index for both; kColumns stays last
// because it is the count.
enum Column { kX, kY, kScrX, kScrY, kDstX, kDstY, kColumns };
const char* const kColumnNames[kColumns] = {"X", "Y", "scrPosX", "scrPosY", "dstPosX", "dstPosY"};
constexpr int kMaxDataItems = 60;

// Closes the profile and makes the reader's error record.
__attribute__((format(printf, 3, 4))) ErrorHandle closeWithError(std::FILE* f, int code,
                                                                 const char* format, ...) {
    // f is closed from here on, so callers return the result at once and never touch the file
    // again.
    std::fclose(f);
    char text[ErrorRecord::kTextSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ErrorHandle err = nullptr;
    // The finished text goes through "%s", so a percent sign in it is not taken for a new format.
    makeErrorRecord(err, kSource, code, "%s", text);
    return err;
}

}  // namespace

// Works in two stages. With the file open it reads header lines up to the first one without a
// colon, then one point per line. With the file closed it shifts the measured points onto the
// expected centre, scales both sets by the half diagonal and turns the measured set. An error in
// the second stage can leave points filled but still in pixels, so callers must not use them after
// a failure.
ErrorHandle MeasuredCameraDistortion::readLensProfile(const char* path,
                                                      Table<LensProfilePoint>& points) {
    ErrorHandle err = nullptr;
    std::FILE* f = openFile(path, "rt");
    if (!f) {
        makeErrorRecord(err, kSource, -1, "Cannot open input file `%s'", path ? path : "");
        return err;
    }
    char line[1024];
    if (!std::fgets(line, sizeof line, f))
        return closeWithError(f, -2, "Short read");
    if (!std::strstr(line, "LensProfile"))
        return closeWithError(f, -3, "Format not recognized");
    // Reached only once the marker is found; an earlier failure leaves the caller's table as it
    // was.
    points.setCount(0);
    int column[kColumns];
    // -1 stands for a column that no "Data" line has named yet.
    std::fill(column, column + kColumns, -1);
    int dataItems = 0;
    bool formatSeen = false, dataStarted = false;
    double left = 0, top = 0, right = 0, bottom = 0;
    Table<double> values;
    for (int lineNo = 2; std::fgets(line, sizeof line, f); ++lineNo) {
        // The first line without a colon ends the header for good: later lines are taken as data
        // even if they hold a colon.
        const char* colon = dataStarted ? nullptr : std::strchr(line, ':');
        if (!dataStarted && !colon) {
            dataStarted = true;
            // These checks run once, at the first data line. Columns are tested first, so a
            // profile lacking both reports -4. A profile with no data line at all skips them and
            // ends at -14 below.
            if (std::find(column, column + kColumns, -1) != column + kColumns)
                return closeWithError(f, -4,
                                      "Bad format, `Data:' line contains insufficient info!");
            if (!formatSeen)
                return closeWithError(f, -5, "Bad format, `Format:' line was not present");
        }
        if (colon) {
            std::string name(line, std::size_t(colon - line));
            std::vector<std::string> words = splitWhitespace(colon + 1);
            if (name == "Format") {
                if (!parseDoubles(words, values))
                    return closeWithError(f, -8, "Bad floating-point number in `Format:' line");
                if (values.count() != 4)
                    return closeWithError(f, -5, "Bad format of `Format:' line");
                left = values[0], top = values[1], right = values[2], bottom = values[3];
                formatSeen = true;
                if (left != 0 || top != 0)
                    log("top-left of screen is not (0, 0)!\n");
            } else if (name == "Arry") {
                if (!parseDoubles(words, values))
                    return closeWithError(f, -8, "Bad floating-point number in `Format:' line");
                // Any other count of numbers is passed over without an error and leaves the border
                // unchanged.
                if (values.count() == 4) {
                    for (int i = 0; i < 4; ++i)
                        if (!fitsGridIndex(values[i]))
                            return closeWithError(f, -8,
                                                  "Bad floating-point number in `Format:' line");
                    gridX0 = int(values[0]), gridY0 = int(values[1]);
                    gridX1 = int(values[2]), gridY1 = int(values[3]);
                }
            } else if (name == "Data") {
                // A second "Data" line names the columns anew; positions of the first would
                // point past its values.
                std::fill(column, column + kColumns, -1);
                dataItems = int(words.size());
                // Columns may stand in any order. Unknown names are allowed, but their values must
                // still be present and numeric; a name given twice takes its last position.
                for (int i = 0; i < dataItems; ++i)
                    for (int c = 0; c < kColumns; ++c)
                        if (words[i] == kColumnNames[c])
                            column[c] = i;
                if (dataItems > kMaxDataItems)
                    return closeWithError(f, -12, "Too many dataItems: %d\n", dataItems);
            } else {
                log("Unrecognized field: %s\n", name.c_str());
            }
            continue;
        }
        if (!parseDoubles(splitWhitespace(line), values))
            return closeWithError(f, -8, "Bad floating-point number at line #%d", lineNo);
        // The exact count keeps every index in column inside values, since each is below
        // dataItems.
        if (values.count() != dataItems)
            return closeWithError(f, -13, "Error on line %d: expected %d doubles, got %d", lineNo,
                                  dataItems, values.count());
        if (!fitsGridIndex(values[column[kX]]) || !fitsGridIndex(values[column[kY]]))
            return closeWithError(f, -8, "Bad floating-point number at line #%d", lineNo);
        LensProfilePoint p;
        p.X = int(values[column[kX]]);
        p.Y = int(values[column[kY]]);
        p.scrPos[0] = values[column[kScrX]];
        p.scrPos[1] = values[column[kScrY]];
        p.dstPos[0] = values[column[kDstX]];
        p.dstPos[1] = values[column[kDstY]];
        points.append(p);
    }
    std::fclose(f);
    int n = points.count();
    if (n < 5) {
        makeErrorRecord(err, kSource, -14, "Too little data points given");
        return err;
    }
    log("Got %d data points\n", n);
    // Points into the table, so its dstPos is still in pixels only until the scaling loop below.
    const LensProfilePoint* central = nullptr;
    for (int i = 0; i < n && !central; ++i)
        if (points[i].X == 0 && points[i].Y == 0)
            central = &points[i];
    if (!central) {
        makeErrorRecord(err, kSource, -15, "The central grid point (0, 0) was not present");
        return err;
    }
    double cx = (left + right) * 0.5, cy = (top + bottom) * 0.5;
    if (central->dstPos[0] != cx || central->dstPos[1] != cy)
        log("expected center (%.2lf, %.2lf) does not coincide with center-of-screen. Something "
            "strange happens probably\n",
            central->dstPos[0], central->dstPos[1]);
    // The measured centre is taken as the median x of grid column 0 and the median y of grid row
    // 0, so a few stray points hardly move it. Neither table is empty, because the central point
    // belongs to both.
    Table<double> column0, row0;
    for (int i = 0; i < n; ++i) {
        if (points[i].X == 0)
            column0.append(points[i].scrPos[0]);
        if (points[i].Y == 0)
            row0.append(points[i].scrPos[1]);
    }
    // With the expected centre at 320 and a median of 330, ox is -10.
    double ox = central->dstPos[0] - medianOfTable(column0);
    double oy = central->dstPos[1] - medianOfTable(row0);
    centreOffsetX = ox, centreOffsetY = oy;
    log("applying expected-to-distorted centers offset of (%.2lf, %.2lf) to all data points.\n", ox,
        oy);
    // The half diagonal, as in setImageSize: for 0 0 640 480 it is hypot(320, 240) = 400.
    double h = std::hypot(right - cx, bottom - cy);
    if (h == 0) {
        makeErrorRecord(err, kSource, -21, "Screen size is zero");
        return err;
    }
    // Finite border numbers can still overflow when added, for example 1e308 + 1e308.
    if (!std::isfinite(h) || !std::isfinite(cx) || !std::isfinite(cy)) {
        makeErrorRecord(err, kSource, -21, "Screen size is out of range");
        return err;
    }
    for (int i = 0; i < n; ++i) {
        LensProfilePoint& p = points[i];
        // Only the measured position gets the offset. A measured x of 410 with ox = -10 becomes
        // (410 - 10 - 320) / 400 = 0.2.
        p.scrPos[0] = (p.scrPos[0] + ox - cx) / h;
        p.scrPos[1] = (p.scrPos[1] + oy - cy) / h;
        p.dstPos[0] = (p.dstPos[0] - cx) / h;
        p.dstPos[1] = (p.dstPos[1] - cy) / h;
    }
    centreOffsetX /= h;
    centreOffsetY /= h;
    Table<double> angles;
    for (int i = 0; i < n; ++i) {
        const LensProfilePoint& p = points[i];
        // A point expected exactly at the centre has no direction to compare. Near the negative x
        // axis atan2 jumps by a full turn, and the median keeps a few such differences from
        // deciding the angle.
        if (p.dstPos[0] != 0 || p.dstPos[1] != 0)
            angles.append(std::atan2(p.dstPos[1], p.dstPos[0]) -
                          std::atan2(p.scrPos[1], p.scrPos[0]));
    }
    double theta = medianOfTable(angles);
    log("applying norming rotation of %.3lf degrees\n", theta / 3.1415927410125732 * 180);
    // theta is expected minus measured angle, so turning the measured points by it brings them
    // onto the expected directions. The turn is about the origin, which is the screen centre only
    // after the scaling above.
    double c = std::cos(theta), s = std::sin(theta);
    for (int i = 0; i < n; ++i) {
        double* q = points[i].scrPos;
        // Copies, because q[0] is overwritten before q[1] is worked out.
        double x = q[0], y = q[1];
        q[0] = x * c - y * s;
        q[1] = x * s + y * c;
    }
    return nullptr;
}

}  // namespace LumoUtils
