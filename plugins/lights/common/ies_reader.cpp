// The LM-63 reader. It scans numbers as the C library's formatted input would, free-format across
// lines, but by itself: the process-wide numeric locale is neither read nor switched, so a
// decimal point is a point whatever another thread has set, and no other thread sees a change.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "ies_profile.h"
#include "open_file.h"

namespace LumoUtils {

namespace {

constexpr std::size_t kLineChars = 511;  // a line longer than this is read as several
constexpr std::size_t kTiltChars = 19;   // the tilt value field, a terminator after it

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool startsWithNoCase(const char* s, std::size_t n, const char* word) {
    const std::size_t w = std::strlen(word);
    if (n < w)
        return false;
    for (std::size_t i = 0; i < w; ++i)
        if (std::toupper(static_cast<unsigned char>(s[i])) != word[i])
            return false;
    return true;
}

bool equalsNoCase(const std::string& s, const char* word) {
    return s.size() == std::strlen(word) && startsWithNoCase(s.data(), s.size(), word);
}

// The text of the file with a read position: lines as a 512-byte line buffer would take them,
// and numbers as "%i" and "%f" conversions take them. A conversion that fails consumes nothing.
class Scanner {
  public:
    Scanner(const char* text, std::size_t size) : p_(text), end_(text + size) {}

    bool atEnd() const { return p_ >= end_; }
    std::size_t remaining() const { return std::size_t(end_ - p_); }

    // The next line (without reading past kLineChars characters); false at the end.
    bool readLine(const char*& line, std::size_t& n) {
        if (atEnd())
            return false;
        line = p_;
        const char* stop = std::min(end_, p_ + kLineChars);
        const char* nl = std::find(p_, stop, '\n');
        p_ = nl < stop ? nl + 1 : stop;
        n = std::size_t(p_ - line);
        return true;
    }

    // "%i": a sign, then hexadecimal after 0x, octal after 0, else decimal.
    bool readInt(int& out) {
        skipBlanks();
        const char* s = p_;
        bool negative = false;
        if (s < end_ && (*s == '+' || *s == '-'))
            negative = *s++ == '-';
        int base = 10;
        if (s + 1 < end_ && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && s + 2 < end_ &&
            std::isxdigit(static_cast<unsigned char>(s[2]))) {
            base = 16;
            s += 2;
        } else if (s < end_ && s[0] == '0') {
            base = 8;
        }
        long long value = 0;
        auto [ptr, ec] = std::from_chars(s, end_, value, base);
        if (ec != std::errc() || ptr == s)
            return false;
        if (negative)
            value = -value;
        if (value < -2147483648LL || value > 2147483647LL)
            return false;
        out = int(value);
        p_ = ptr;
        return true;
    }

    // "%f": a sign, then a decimal or hexadecimal number, infinity or nan.
    bool readFloat(float& out) {
        skipBlanks();
        const char* s = p_;
        bool negative = false;
        if (s < end_ && (*s == '+' || *s == '-'))
            negative = *s++ == '-';
        if (s < end_ && (*s == '+' || *s == '-'))
            return false;  // one sign only
        float value = 0;
        const bool hex = s + 1 < end_ && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
        const char* digits = hex ? s + 2 : s;
        const std::from_chars_result r = std::from_chars(
            digits, end_, value, hex ? std::chars_format::hex : std::chars_format::general);
        if (r.ptr == digits)
            return false;
        // Out of range: the library's conversion gives infinity or zero, and so does this.
        if (r.ec == std::errc::result_out_of_range)
            value = largeOrTiny(s, r.ptr);
        else if (r.ec != std::errc())
            return false;
        out = negative ? -value : value;
        p_ = r.ptr;
        return true;
    }

    void skipBlanks() {
        while (p_ < end_ && isBlank(*p_))
            ++p_;
    }

  private:
    static float largeOrTiny(const char* s, const char* e) {
        const std::string text(s, e);
        const double d = std::strtod(text.c_str(), nullptr);  // "C" digits only: no locale text
        return float(d);
    }

    const char* p_;
    const char* end_;
};

// The four lines of lamp-to-luminaire geometry and tilt table that follow "TILT=INCLUDE".
void skipTiltLines(Scanner& in) {
    const char* line;
    std::size_t n;
    for (int i = 0; i < 4 && in.readLine(line, n); ++i) {
    }
}

// The first word after the keyword, cut to the tilt field.
std::string tiltValue(const char* line, std::size_t n) {
    std::size_t i = 5;
    while (i < n && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    std::string value;
    while (i < n && !isBlank(line[i]) && value.size() < kTiltChars)
        value += line[i++];
    return value;
}

bool strictlyAscending(const std::vector<float>& a) {
    return std::adjacent_find(a.begin(), a.end(), [](float x, float y) { return !(x < y); }) ==
           a.end();
}

}  // namespace

void IESProfile::clear() {
    horizontalAscending = verticalAscending = false;
    horizontalAngles.clear();
    horizontalAngles.shrink_to_fit();
    verticalAngles.clear();
    verticalAngles.shrink_to_fit();
    candela.clear();
    candela.shrink_to_fit();
    photometricType = 2;
    numHorizontal = 0;
    numVertical = 0;
    totalLumens = 0;
}

ErrorHandle IESProfile::loadIESProfile(const char* path) {
    return parseIESFile(path);
}

ErrorHandle IESProfile::parseIESFile(const char* path) {
    ErrorHandle err = nullptr;
    clear();
    if (!path || !*path)
        return makeErrorRecord(err, nullptr, kErrorCode, "No IES profile specified");
    std::FILE* f = openFile(path, "rt");
    if (!f)
        return makeErrorRecord(err, nullptr, kErrorCode, "Cannot open IES profile \"%s\"", path);
    std::string text;
    char chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        text.append(chunk, got);
    const bool readFailed = std::ferror(f) != 0;
    std::fclose(f);
    if (readFailed)
        return makeErrorRecord(err, nullptr, kErrorCode, "Cannot open IES profile \"%s\"", path);
    return parseIESText(text.data(), text.size(), path);
}

ErrorHandle IESProfile::parseIESText(const char* text, std::size_t size, const char* name,
                                     bool measureFlux) {
    ErrorHandle err = nullptr;
    clear();
    auto formatError = [&]() -> ErrorHandle {
        return makeErrorRecord(err, nullptr, kErrorCode, "Error in IES profile format \"%s\"",
                               name);
    };
    Scanner in(text, size);

    // Keywords up to the tilt line are not interpreted.
    const char* line = nullptr;
    std::size_t n = 0;
    bool tiltFound = false;
    while (in.readLine(line, n))
        if (startsWithNoCase(line, n, "TILT=")) {
            tiltFound = true;
            break;
        }
    if (!tiltFound)
        return makeErrorRecord(err, nullptr, kErrorCode,
                               "File \"%s\" does not contain photometric data", name);
    // A tilt file named here is not opened: the light has no tilt.
    if (equalsNoCase(tiltValue(line, n), "INCLUDE"))
        skipTiltLines(in);

    int lamps = 1, unitsType = 1, nv = 0, nh = 0, type = 0;
    float lumensPerLamp = 0, multiplier = 1.0f;
    float w = 0, l = 0, h = 0;
    if (!(in.readInt(lamps) && in.readFloat(lumensPerLamp) && in.readFloat(multiplier) &&
          in.readInt(nv) && in.readInt(nh) && in.readInt(type) && in.readInt(unitsType) &&
          in.readFloat(w) && in.readFloat(l) && in.readFloat(h)))
        return formatError();
    numVertical = nv;
    numHorizontal = nh;
    photometricType = type;
    // A circle written in the length field.
    if (w == 0 && h == 0 && l < 0) {
        w = l;
        l = 0;
    }
    width = w;
    length = l;
    height = h;
    totalLumens = float(lamps) * lumensPerLamp;
    units = unitsType == 1 ? 1 : 2;
    classifyLuminousShape();

    float ballast = 0, unused = 0, watts = 0;
    if (!(in.readFloat(ballast) && in.readFloat(unused) && in.readFloat(watts)))
        return formatError();

    // A table needs an angle of each kind, and every declared value takes at least a digit and
    // a separator: larger counts cannot be in the file and are not allocated for.
    in.skipBlanks();
    const long long values = (long long)nv * nh + nv + nh;
    if (nv < 1 || nh < 1 || values > (long long)(in.remaining() / 2 + 1))
        return formatError();

    auto readAngles = [&](std::vector<float>& out, int count, const char* kind) -> bool {
        try {
            out.assign(std::size_t(count), 0.0f);
        } catch (const std::bad_alloc&) {
            makeErrorRecord(err, nullptr, kErrorCode,
                            "Could not allocate memory for %i %s angles for IES profile \"%s\"",
                            count, kind, name);
            return false;
        }
        // A value that can't be converted stays 0, as do the rest (the scan stops there); a
        // file that ends first is not a profile.
        for (float& a : out) {
            if (!in.readFloat(a)) {
                in.skipBlanks();
                if (in.atEnd())
                    return false;
            }
        }
        return true;
    };
    if (!readAngles(verticalAngles, nv, "vertical"))
        return err ? err : formatError();
    if (!readAngles(horizontalAngles, nh, "horizontal"))
        return err ? err : formatError();

    horizontalAscending = strictlyAscending(horizontalAngles);
    verticalAscending = strictlyAscending(verticalAngles);
    maxHorizontal = horizontalAngles.back();
    minHorizontal = horizontalAngles.front();
    mirrorFirst = mirrorSecond = false;
    horizontalOffset = 0;
    horizontalScale = 1;
    if (photometricType == 1) {
        if (maxHorizontal < 90.001f) {
            mirrorFirst = mirrorSecond = true;  // quadrant symmetry, or one angle 0
        } else if (maxHorizontal < 180.001f) {
            mirrorFirst = true;  // bilateral about the 0-180 plane
        } else if (std::fabs(maxHorizontal - 270.0f) < 1e-6f &&
                   std::fabs(minHorizontal - 90.0f) < 0.001f) {
            // Symmetric about the 90-270 plane: x is folded to +x and the angle measured back
            // from 180, so every direction lands in the table's 90..270 half.
            mirrorSecond = true;
            horizontalScale = -1.0f;
            horizontalOffset = 3.14159265f;
        }
    } else if (std::fabs(minHorizontal) < 1e-5f && maxHorizontal <= 90.0001f) {
        mirrorFirst = true;  // types B and A: symmetric about the horizontal angle 0
    }

    try {
        candela.assign(std::size_t(nh) * std::size_t(nv), 0.0f);
    } catch (const std::bad_alloc&) {
        return makeErrorRecord(err, nullptr, kErrorCode,
                               "Could not allocate memory for %i candela values for IES profile "
                               "\"%s\"",
                               nh * nv, name);
    }
    const float scale = multiplier * ballast;
    for (float& c : candela) {
        float value = 0;
        if (in.readFloat(value)) {
            c = value * scale;
        } else {
            in.skipBlanks();
            if (in.atEnd())
                return formatError();
            c = 0;
        }
    }
    if (totalLumens <= 0 && measureFlux)
        totalLumens = computeTotalLumens(false);
    return nullptr;
}

}  // namespace LumoUtils
