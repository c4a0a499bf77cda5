/*
 * Opens one Ptex file and prints its header, metadata, face table, one texel or one filtered
 * lookup. runChecked parses the whole command line first, then gets the texture from a cache and
 * passes it to the printer for the chosen mode. Malformed arguments are thrown as UsageError from
 * wherever they are found, and run turns them into the usage text and status 2. File and lookup
 * failures are written to err in runChecked itself and return 1 before anything is printed to out.
 */
#include "ptexinfo.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "ptex/cache.h"
#include "ptex/filter.h"

namespace PtexInfo {
namespace {

const char* kUsage =
    "usage: ptexinfo [--meta | --faces] FILE\n"
    "       ptexinfo --pixel FILE FACE U V\n"
    "       ptexinfo --eval FILE FACE U V UW VW [--filter NAME] [--width W] [--blur B]"
    " [--sharpness S] [--no-lerp]\n";

// Not derived from std::exception: only a handler that names it, as in run, or a catch-all stops
// it.
struct UsageError {
    std::string what;
};

int toInt(const std::string& s, const char* what) {
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The end check refuses trailing text such as "12x" or "4.5", and ec catches overflow and
    // input with no digits. Negative numbers pass, so callers check the range.
    if (ec != std::errc() || end != s.data() + s.size()) {
        throw UsageError{std::string(what) + " must be an integer: " + s};
    }
    return v;
}

float toFloat(const std::string& s, const char* what) {
    char* end = nullptr;
    float v = std::strtof(s.c_str(), &end);
    // strtof accepts an empty string as 0 with end at the terminator, hence the separate test. The
    // finite test refuses "nan", "inf" and values too large for a float, such as 1e99.
    if (s.empty() || *end != '\0' || !std::isfinite(v)) {
        throw UsageError{std::string(what) + " must be a number: " + s};
    }
    return v;
}

std::string number(double v) {
    char buf[64];
    // Fixed six decimals, so 0.5 prints as 0.500000 and output can be compared as text.
    std::snprintf(buf, sizeof buf, "%.6f", v);
    return buf;
}

void printValues(std::ostream& out, const float* v, int n) {
    for (int i = 0; i < n; ++i) {
        out << (i ? " " : "") << number(v[i]);
    }
    out << '\n';
}

void printHeader(std::ostream& out, const Ptex::Texture& t) {
    out << "file: " << t.path() << '\n'
        << "mesh type: " << toString(t.meshType()) << '\n'
        << "data type: " << toString(t.dataType()) << '\n'
        << "channels: " << t.numChannels() << '\n'
        << "alpha channel: "
        << (t.alphaChannel() < 0 ? std::string("none") : std::to_string(t.alphaChannel())) << '\n'
        << "border modes: u " << toString(t.uBorderMode()) << ", v " << toString(t.vBorderMode())
        << '\n'
        << "faces: " << t.numFaces() << '\n'
        << "mip levels: " << t.numLevels() << '\n'
        << "meta data keys:";
    const Ptex::MetaData& m = t.metaData();
    for (int i = 0; i < m.size(); ++i) {
        out << ' ' << m.entry(i).key;
    }
    out << (m.size() == 0 ? " none\n" : "\n");
}

void printMeta(std::ostream& out, const Ptex::Texture& t) {
    const Ptex::MetaData& m = t.metaData();
    for (int i = 0; i < m.size(); ++i) {
        const Ptex::MetaEntry& e = m.entry(i);
        out << e.key << " (" << toString(e.type()) << "):";
        // The lambda is compiled once for each type the value can hold: a string is printed in
        // quotes, anything else as a list of numbers.
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::string>) {
                    out << " \"" << v << '"';
                } else {
                    for (auto x : v) {
                        if constexpr (std::is_floating_point_v<decltype(x)>) {
                            out << ' ' << number(x);
                        } else {
                            // Widened so that an element of a character-sized type prints as a
                            // number, not as a character.
                            out << ' ' << static_cast<long long>(x);
                        }
                    }
                }
            },
            e.value);
        out << '\n';
    }
}

void printFaces(std::ostream& out, const Ptex::Texture& t) {
    // Triangle faces have three edges, so the fourth slot is not printed for them.
    int edges = t.meshType() == Ptex::MeshType::Triangle ? 3 : 4;
    for (int f = 0; f < t.numFaces(); ++f) {
        const Ptex::FaceInfo& fi = t.faceInfo(f);
        out << "face " << f << ": res " << fi.ures() << "x" << fi.vres() << ", adjacent faces";
        for (int e = 0; e < edges; ++e) {
            out << ' ' << fi.adjFace(e);
        }
        out << ", edges";
        for (int e = 0; e < edges; ++e) {
            out << ' ' << fi.adjEdge(e);
        }
        out << ", flags";
        // Each flag brings its own leading space, so they join without separators and an empty
        // string means none was set.
        std::string flags;
        if (fi.isConstant())
            flags += " constant";
        if (fi.hasEdits())
            flags += " edited";
        if (fi.isNeighborhoodConstant())
            flags += " constant-neighbourhood";
        if (fi.isSubface())
            flags += " subface";
        out << (flags.empty() ? " none" : flags) << '\n';
    }
}

Ptex::FilterType filterNamed(const std::string& name) {
    // Relies on the filter types being numbered without gaps from 0 and Mitchell being the last; a
    // type added after it would not be found by name.
    for (int i = 0; i <= static_cast<int>(Ptex::FilterType::Mitchell); ++i) {
        auto type = static_cast<Ptex::FilterType>(i);
        if (name == toString(type)) {
            return type;
        }
    }
    throw UsageError{"unknown filter: " + name};
}

int runChecked(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        throw UsageError{"no file given"};
    }
    // A mode is recognised only as the first argument; without one the header is printed.
    std::string mode = args[0].rfind("--", 0) == 0 ? args[0] : "";
    size_t fileArg = mode.empty() ? 0 : 1;
    if (fileArg >= args.size()) {
        throw UsageError{"no file given"};
    }
    // The count of numbers required after FILE: FACE U V for --pixel, FACE U V UW VW for --eval.
    size_t positional = mode == "--pixel" ? 3 : (mode == "--eval" ? 5 : 0);  // FACE onwards
    if (mode != "" && mode != "--meta" && mode != "--faces" && mode != "--pixel" &&
        mode != "--eval") {
        throw UsageError{"unknown option: " + mode};
    }
    // For --pixel, fileArg is 1, so at least 1 + 1 + 3 = 5 arguments are needed.
    if (args.size() < fileArg + 1 + positional) {
        throw UsageError{"missing arguments for " + mode};
    }
    // Only --eval may have more, which the loop below reads as options.
    if (mode != "--eval" && args.size() != fileArg + 1 + positional) {
        throw UsageError{"too many arguments"};
    }
    const std::string& path = args[fileArg];
    // Counts from the argument after FILE, so at(0) is FACE. The length checks above must come
    // first, as it doesn't check the index.
    auto at = [&](size_t i) { return args[fileArg + 1 + i]; };

    // Parse everything before touching the file, so usage errors never depend on it.
    int face = 0, pu = 0, pv = 0;
    float u = 0, v = 0, uw = 0, vw = 0;
    Ptex::FilterOptions options;
    float width = 1, blur = 0;
    if (positional) {
        face = toInt(at(0), "FACE");
    }
    if (mode == "--pixel") {
        pu = toInt(at(1), "U");
        pv = toInt(at(2), "V");
    }
    if (mode == "--eval") {
        u = toFloat(at(1), "U");
        v = toFloat(at(2), "V");
        uw = toFloat(at(3), "UW");
        vw = toFloat(at(4), "VW");
        // Options start after the five numbers, at index 7. One given twice keeps its last value.
        for (size_t i = fileArg + 1 + positional; i < args.size(); ++i) {
            const std::string& opt = args[i];
            // Moves i onto the value, and the loop's own increment then steps past it, so a value
            // is never read as an option.
            auto value = [&]() -> const std::string& {
                if (i + 1 >= args.size()) {
                    throw UsageError{opt + " needs a value"};
                }
                return args[++i];
            };
            if (opt == "--filter") {
                options.type = filterNamed(value());
            } else if (opt == "--width") {
                width = toFloat(value(), "width");
            } else if (opt == "--blur") {
                blur = toFloat(value(), "blur");
            } else if (opt == "--sharpness") {
                options.sharpness = toFloat(value(), "sharpness");
            } else if (opt == "--no-lerp") {
                options.lerp = false;
            } else {
                throw UsageError{"unknown option: " + opt};
            }
        }
    }

    auto cache = Ptex::Cache::create(64u << 20);
    std::string error;
    auto tex = cache->get(path, error);
    if (!tex) {
        err << "ptexinfo: " << error << '\n';
        return 1;
    }
    if (mode.empty()) {
        printHeader(out, *tex);
    } else if (mode == "--meta") {
        printMeta(out, *tex);
    } else if (mode == "--faces") {
        printFaces(out, *tex);
    } else {
        // The face count is known only once the file is open, so a bad face is a lookup failure
        // with status 1, not a usage error.
        if (face < 0 || face >= tex->numFaces()) {
            err << "ptexinfo: " << path << ": face " << face << " out of range (0.."
                << tex->numFaces() - 1 << ")\n";
            return 1;
        }
        // One float per channel, as the calls below ask for all channels from 0.
        std::vector<float> values(static_cast<size_t>(tex->numChannels()));
        if (mode == "--pixel") {
            if (!tex->getPixel(face, pu, pv, values.data(), 0, tex->numChannels(), &error)) {
                err << "ptexinfo: " << error << '\n';
                return 1;
            }
        } else {
            // The filter gives what it can of a face it can't read (its average); a damaged
            // face is reported as --pixel reports it, not printed as a result.
            if (!tex->getPixel(face, 0, 0, values.data(), 0, tex->numChannels(), &error)) {
                err << "ptexinfo: " << error << '\n';
                return 1;
            }
            // Reached only if texel 0 0 of the face could be read; that value served as a check
            // and isn't printed.
            auto filter = Ptex::Filter::create(tex, options);
            // The footprint is aligned with the face's axes: its two sides are (uw, 0) and (0,
            // vw).
            filter->eval(values.data(), 0, tex->numChannels(), face, u, v, uw, 0, 0, vw, width,
                         blur);
        }
        printValues(out, values.data(), tex->numChannels());
    }
    return 0;
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        return runChecked(args, out, err);
    } catch (const UsageError& e) {
        // Other exceptions are not caught here and reach the caller.
        err << "ptexinfo: " << e.what << '\n' << kUsage;
        return 2;
    }
}

}  // namespace PtexInfo
