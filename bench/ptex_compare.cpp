// Compares filtered lookups of our Ptex reader with the reference tool's `eval`, lookup by
// lookup, and reports how many disagree for each rule a lookup exercises. Not a test: it needs
// the reference tool, which the project does not carry.
//
//   ptex_compare --reference PATH [--count N] [--seed S] [--tolerance T] [--rows OUT]
//                [--generate DIR] FILE...
//
// --generate writes the comparison files the filter tests also make (triangles round vertices
// of valence 3 to 6 with neighbours of other resolutions, tiled half-float RGBA quads with
// stored reductions, 16-bit quads with constant faces and black borders, quads round vertices
// of valence 5 and 6) to DIR and compares them too.
// --rows writes every lookup with the reference's answer, in the format the filter tests read.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "comparison_files.h"
#include "ptex/cache.h"
#include "ptex/filter.h"

namespace {

// One query and both answers to it. main fills the query and its tags, the worker threads fill
// theirs, and the last loop in main fills ours.
struct Lookup {
    std::string file;
    int face = 0;
    float u = 0, v = 0, uw1 = 0, vw1 = 0, uw2 = 0, vw2 = 0, width = 1, blur = 0;
    Ptex::FilterType type = Ptex::FilterType::Box;
    bool lerp = true, premultiply = false;
    std::vector<std::string> tags;
    std::vector<float> ours, theirs;
};

// Nine significant digits carry a float through text unchanged, so both readers get the same
// query. The tool's error output is dropped; a failed run shows only as missing numbers.
std::string command(const std::string& tool, const Lookup& q) {
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "%s eval '%s' %d %.9g %.9g %.9g %.9g %.9g %.9g --filter %s"
                  " --width %.9g --blur %.9g%s%s 2>/dev/null",
                  tool.c_str(), q.file.c_str(), q.face, q.u, q.v, q.uw1, q.vw1, q.uw2, q.vw2,
                  Ptex::toString(q.type), q.width, q.blur, q.lerp ? "" : " --nolerp",
                  q.premultiply ? " --premultiply" : "");
    return buf;
}

// Reads numbers until the first word that is not one. An empty result stands for a tool that could
// not be started or printed no number, and main counts it as a disagreement.
std::vector<float> runReference(const std::string& tool, const Lookup& q) {
    std::vector<float> out;
    FILE* p = popen(command(tool, q).c_str(), "r");
    if (!p) {
        return out;
    }
    float x;
    while (std::fscanf(p, "%f", &x) == 1) {
        out.push_back(x);
    }
    pclose(p);
    return out;
}

// What a lookup exercises, so disagreements point at a rule.
std::vector<std::string> tagsOf(const Lookup& q, const Ptex::Texture& t) {
    std::vector<std::string> tags;
    tags.push_back(std::string("filter:") + Ptex::toString(q.type));
    if (t.meshType() == Ptex::MeshType::Triangle) {
        tags.push_back("triangle");
        // Triangle lookups are tallied by filter and as one group; the tags below are for quads.
        return tags;
    }
    // Full extent of the footprint along u and along v: the two axes' shares added without sign,
    // then scaled and blurred. With uw1 = 0.1, uw2 = -0.05, width 1 and no blur, uw is 0.15.
    float uw = (std::fabs(q.uw1) + std::fabs(q.uw2)) * q.width + q.blur;
    float vw = (std::fabs(q.vw1) + std::fabs(q.vw2)) * q.width + q.blur;
    float w = std::max(uw, vw);
    if (q.uw2 != 0 || q.vw1 != 0) {
        tags.push_back("footprint:rotated");
    }
    // Tagged when the extents differ by more than a factor of two, one resolution level: 0.2
    // against 0.04 is 2.3 levels. The floor of 1e-6 keeps log2 finite for a zero extent.
    if (std::fabs(std::log2(std::max(uw, 1e-6f)) - std::log2(std::max(vw, 1e-6f))) > 1) {
        tags.push_back("level:anisotropic");
    }
    // Tested from the widest down, so a quad lookup gets exactly one width tag.
    tags.push_back(w >= 1      ? "width:>=1"
                   : w >= 0.5  ? "width:0.5-1"
                   : w >= 0.25 ? "width:0.25-0.5"
                               : "width:<0.25");
    if (!q.lerp) {
        tags.push_back("lerp:off");
    }
    // At least one texel along u, so that a point lookup close to a border still counts: with w =
    // 0 and 64 texels, reach is 1/64 and u = 0.01 is an edge lookup. Once w is above 0.5 every
    // position is.
    float reach = std::max(w, 1.f / static_cast<float>(t.faceInfo(q.face).ures()));
    if (q.u < reach || q.u > 1 - reach || q.v < reach || q.v > 1 - reach) {
        tags.push_back("edge");
    }
    if (t.alphaChannel() >= 0) {
        tags.push_back(q.premultiply ? "alpha:premultiplied" : "alpha");
    }
    if (t.dataType() == Ptex::DataType::UInt8 || t.dataType() == Ptex::DataType::UInt16) {
        tags.push_back("integer");
    }
    if (t.faceInfo(q.face).isSubface()) {
        tags.push_back("subface");
    }
    return tags;
}

// The directory must exist already. A file that cannot be opened is reported and left out of the
// returned paths, and the others are still written.
std::vector<std::string> generate(const std::string& dir) {
    std::vector<std::string> paths;
    for (const auto& [name, file] : Ptex::Testing::comparisonFiles()) {
        std::string path = dir + "/" + name;
        auto bytes = file.build();
        FILE* out = std::fopen(path.c_str(), "wb");
        if (!out) {
            std::fprintf(stderr, "%s: cannot write\n", path.c_str());
            continue;
        }
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        paths.push_back(path);
    }
    return paths;
}

}  // namespace

int main(int argc, char** argv) {
    std::string tool, rowsPath;
    int count = 200;
    unsigned seed = 1;
    float tolerance = 0.005f;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Steps i past the value it returns, so the loop does not take that value for a file name.
        // With nothing left it gives an empty string, which atoi turns into 0.
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--reference") {
            tool = next();
        } else if (a == "--count") {
            count = std::atoi(next().c_str());
        } else if (a == "--seed") {
            seed = static_cast<unsigned>(std::atoi(next().c_str()));
        } else if (a == "--tolerance") {
            tolerance = std::strtof(next().c_str(), nullptr);
        } else if (a == "--rows") {
            rowsPath = next();
        } else if (a == "--generate") {
            // Generated files join the named ones, so --generate alone is enough to have something
            // to compare.
            for (const std::string& p : generate(next())) {
                files.push_back(p);
            }
        } else {
            files.push_back(a);
        }
    }
    if (tool.empty() || files.empty()) {
        std::fprintf(stderr,
                     "usage: ptex_compare --reference PATH [--count N] [--seed S] "
                     "[--tolerance T] [--rows OUT] FILE...\n");
        return 2;
    }

    // Premultiplying is chosen for a whole cache, not for a filter, so there is one of each,
    // indexed by the lookup's premultiply flag.
    std::shared_ptr<Ptex::Cache> caches[2] = {Ptex::Cache::create(0, false),
                                              Ptex::Cache::create(0, true)};
    // All choices come from this one generator in a fixed order. Adding, removing or moving a draw
    // changes every lookup after it for the same seed.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.f, 1.f);
    std::vector<Lookup> lookups;
    for (const std::string& file : files) {
        std::string error;
        auto tex = caches[0]->get(file, error);
        if (!tex) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        for (int n = 0; n < count; ++n) {
            Lookup q;
            q.file = file;
            q.face = static_cast<int>(rng() % static_cast<unsigned>(tex->numFaces()));
            q.type = static_cast<Ptex::FilterType>(rng() % 8);
            // Half the lookups near an edge or corner, where the neighbours take part.
            auto coord = [&] {
                // Half the draws keep x, a quarter squeeze it to within 0.05 of 0 and a quarter to
                // within 0.05 of 1: 0.4 becomes 0.4, 0.02 or 0.98. u and v draw separately, so
                // some lookups land in a corner.
                float x = unit(rng);
                return rng() % 2 ? x : (rng() % 2 ? x * 0.05f : 1.f - x * 0.05f);
            };
            q.u = coord();
            q.v = coord();
            // One lookup in eight has no footprint at all, a point lookup.
            float w = rng() % 8 == 0 ? 0.f : std::exp2(-10.f * unit(rng));  // 1/1024 .. 1
            // A third of the footprints are stretched, the second axis being 1/4 to 4 times the
            // first.
            float aspect = rng() % 3 == 0 ? std::exp2(4.f * unit(rng) - 2.f) : 1.f;
            // A third are turned by a random angle. The two axes stay perpendicular, with lengths
            // w and w * aspect.
            if (rng() % 3 == 0) {
                float a = 6.2831853f * unit(rng);
                q.uw1 = w * std::cos(a), q.vw1 = w * std::sin(a);
                q.uw2 = -w * aspect * std::sin(a), q.vw2 = w * aspect * std::cos(a);
            } else {
                q.uw1 = w, q.vw2 = w * aspect;
            }
            q.width = rng() % 4 == 0 ? 0.5f + unit(rng) : 1.f;
            q.blur = rng() % 8 == 0 ? 0.05f * unit(rng) : 0.f;
            q.lerp = rng() % 4 != 0;
            // A file without alpha skips the draw as well as the flag, since && stops early.
            q.premultiply = tex->alphaChannel() >= 0 && rng() % 2 == 0;
            // Needs every other field of the query set, and has to come before q is moved away.
            q.tags = tagsOf(q, *tex);
            lookups.push_back(std::move(q));
        }
    }

    // The reference runs once a process; several at a time.
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 8; ++w) {
        workers.emplace_back([&] {
            // next++ hands each index to one worker, so no two write the same element. The vector
            // must not grow while they run.
            for (size_t i; (i = next++) < lookups.size();) {
                lookups[i].theirs = runReference(tool, lookups[i]);
            }
        });
    }
    for (auto& w : workers) {
        w.join();
    }

    struct Tally {
        int n = 0, bad = 0;
        float worst = 0;
    };
    std::map<std::string, Tally> tally;
    // Stays null without --rows or when the file cannot be opened; the comparison runs either way.
    FILE* rows = rowsPath.empty() ? nullptr : std::fopen(rowsPath.c_str(), "w");
    if (rows) {
        std::fprintf(rows, "# Lookups answered by the reference tool's eval, made by:\n#");
        for (int i = 0; i < argc; ++i) {
            std::fprintf(rows, " %s", argv[i]);
        }
        std::fprintf(rows,
                     "\n# file face u v uw1 vw1 uw2 vw2 filter width blur lerp premultiply"
                     " values...\n");
    }
    for (Lookup& q : lookups) {
        std::string error;
        auto tex = caches[q.premultiply]->get(q.file, error);
        auto filter = Ptex::Filter::create(tex, {q.type, q.lerp, 0.f});
        q.ours.assign(static_cast<size_t>(tex->numChannels()), 0.f);
        filter->eval(q.ours.data(), 0, tex->numChannels(), q.face, q.u, q.v, q.uw1, q.vw1, q.uw2,
                     q.vw2, q.width, q.blur);
        // A different number of values, including none from a failed run, starts at 1e9, so it
        // exceeds any ordinary tolerance and stands out in the worst column.
        float diff = q.theirs.size() == q.ours.size() ? 0.f : 1e9f;
        for (size_t c = 0; c < q.theirs.size() && c < q.ours.size(); ++c) {
            diff = std::max(diff, std::fabs(q.ours[c] - q.theirs[c]));
        }
        q.tags.push_back("all");
        // A lookup counts once under each of its tags, so the rows overlap and do not add up to
        // "all".
        for (const std::string& tag : q.tags) {
            Tally& t = tally[tag];
            ++t.n;
            t.bad += diff > tolerance;
            t.worst = std::max(t.worst, diff);
        }
        if (diff > tolerance) {
            // Prints the query as a command line under a fixed tool name, not the path given.
            std::printf("differs by %.4f: %s\n", diff, command("ptex-reference", q).c_str());
        }
        if (rows) {
            // Only the base name is kept, so rows do not depend on where the files lay. Without a
            // slash, npos + 1 wraps to 0 and the whole name is used.
            std::string name = q.file.substr(q.file.find_last_of('/') + 1);
            std::fprintf(rows, "%s %d %.9g %.9g %.9g %.9g %.9g %.9g %s %.9g %.9g %d %d",
                         name.c_str(), q.face, q.u, q.v, q.uw1, q.vw1, q.uw2, q.vw2,
                         Ptex::toString(q.type), q.width, q.blur, q.lerp, q.premultiply);
            // The reference's values are written, not ours.
            for (float x : q.theirs) {
                std::fprintf(rows, " %.9g", x);
            }
            std::fprintf(rows, "\n");
        }
    }
    if (rows) {
        std::fclose(rows);
    }
    std::printf("\n%-22s %7s %7s %9s\n", "rule", "lookups", "differ", "worst");
    for (const auto& [tag, t] : tally) {
        std::printf("%-22s %7d %7d %9.4f\n", tag.c_str(), t.n, t.bad, t.worst);
    }
    // Disagreements leave the exit status at 0; 1 is for a texture that does not open and 2 for
    // wrong usage.
    return 0;
}
