/*
 * Expands a text list of image files into a flat run of frames and picks the file for a given
 * time. load() starts parse(), which cuts up each line with splitLine() and calls itself for
 * nested lists, with all levels adding to the same record. Frames are indices into the distinct
 * paths, so a repeated file is stored once. fileAt() only reads the record that load() filled.
 */
#include "image_file_list.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

namespace LumoUtils {

namespace {

// One load shares this state over all nesting levels: listsRead stops a list from being read
// twice, fileIndex finds a path already in list.files, and error is set by the level that failed.
struct Parse {
    ImageFileList& list;
    std::set<std::string> listsRead;
    std::map<std::string, int> fileIndex;
    std::string error;
};

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string folderOf(const std::string& path) {
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool canRead(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

// One line's name and repeat count; false for a line that adds nothing.
bool splitLine(std::string line, std::string& name, int& count) {
    line = line.substr(0, line.find_first_of(";\r\n"));
    count = 1;
    std::size_t end = line.size();
    while (end > 0 && isBlank(line[end - 1]))
        --end;
    // Walks back over trailing digits. In "a.ptx 12" end is 8 and digits stops at 6, after a
    // blank, so the count is 12 and the name is cut to 5 characters.
    std::size_t digits = end;
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(line[digits - 1])))
        --digits;
    // Digits that touch the name belong to it; after a blank they are the count.
    if (digits < end && digits > 0 && isBlank(line[digits - 1])) {
        long long n = 0;
        std::sscanf(line.c_str() + digits, "%lld", &n);
        count = n > kMaxRepeat ? kMaxRepeat : static_cast<int>(n);
        line.resize(digits - 1);
    }
    // A count of 0 drops the line before its file is looked for, so that file may be missing.
    if (count < 1)
        return false;
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos)
        return false;
    std::size_t last = line.find_last_not_of(" \t");
    name = line.substr(first, last - first + 1);
    return true;
}

bool parse(Parse& p, const std::string& listPath, int depth) {
    // The path is recorded before the file is opened, which is what stops a list that leads back
    // to itself.
    if (!p.listsRead.insert(listPath).second)
        return true;  // a list including itself is read once
    if (listPath.size() > kMaxListPath) {
        p.error = "File name too long";
        return false;
    }
    std::FILE* f = std::fopen(listPath.c_str(), "r");
    if (!f) {
        p.error =
            depth == 0 ? "Error opening file" : "Error opening included file \"" + listPath + "\"";
        return false;
    }
    const std::string folder = folderOf(listPath);
    // fgets stores at most 2048 characters and a terminator here, so 2047 characters and a newline
    // still fit.
    std::vector<char> buffer(kMaxListLine + 1);
    bool ok = true;
    while (ok && std::fgets(buffer.data(), int(buffer.size()), f)) {
        std::string line = buffer.data();
        // A line that fills the buffer without its end is longer than a list line may be.
        if (line.size() >= kMaxListLine && line.back() != '\n' && !std::feof(f)) {
            p.error = "Line too long";
            ok = false;
            break;
        }
        std::string name;
        int count = 1;
        if (!splitLine(line, name, count))
            continue;
        if (name.find_first_of("/\\") == std::string::npos)
            name = folder + name;
        if (name.size() > kMaxListPath || !canRead(name)) {
            p.error = "Error opening included file \"" + name + "\"";
            ok = false;
            break;
        }
        if (isImageFileList(name.c_str())) {
            ok = parse(p, name, depth + 1);  // its repeat count is not applied
            continue;
        }
        // emplace() leaves a known path's index alone. Lines a, b, a give files {a, b} and frames
        // {0, 1, 0}.
        auto [it, added] = p.fileIndex.emplace(name, int(p.list.files.size()));
        if (added)
            p.list.files.push_back(name);
        p.list.frames.insert(p.list.frames.end(), std::size_t(count), it->second);
    }
    std::fclose(f);
    return ok;
}

}  // namespace

bool isImageFileList(const char* name) {
    if (!name || !*name)
        return false;
    const char* dot = std::strrchr(name, '.');
    if (!dot || std::strlen(dot + 1) < 3)
        return false;
    return std::tolower(static_cast<unsigned char>(dot[1])) == 'i' &&
           std::tolower(static_cast<unsigned char>(dot[2])) == 'f' &&
           std::tolower(static_cast<unsigned char>(dot[3])) == 'l';
}

// The timing settings stay; only what load() filled is dropped.
void clear(ImageFileList& list) {
    list.loaded = false;
    list.path.clear();
    list.frames.clear();
    list.files.clear();
}

bool load(ImageFileList& list, const std::string& path, ProgressLog* log) {
    if (path == list.path && !path.empty()) {
        if (!list.loaded && log)
            log->warning("Image file list \"%s\" failed to load.", path.c_str());
        return list.loaded;
    }
    clear(list);
    Parse p{list, {}, {}, {}};
    list.loaded = parse(p, path, 0);
    list.path = path;  // kept also on failure, so the list is not read again
    if (!list.loaded) {
        list.frames.clear();
        list.files.clear();
    }
    if (log) {
        if (list.loaded)
            log->info("Image file list \"%s\" loaded.", path.c_str());
        else
            log->log(LogLevel::Warning, kLogUnreadableFile,
                     ("Image file list \"" + path + "\" failed to load: " + p.error).c_str());
    }
    return list.loaded;
}

const char* fileAt(const ImageFileList& list, std::int64_t time) {
    const std::int64_t n = std::int64_t(list.frames.size());
    if (n == 0 || list.endCondition < 0 || list.endCondition > 2 || list.ticksPerFrame <= 0)
        return nullptr;
    // In 64 bits: rates up to 10000 and long animations overflow 32-bit ticks.
    const double x = double(time - list.startFrame) * double(list.playbackRate);
    // Written as a negated test so that NaN is refused too; 9e18 lies below 2^63, which keeps the
    // cast to 64 bits defined.
    if (!(std::abs(x) < 9e18))
        return nullptr;
    const std::int64_t tpf = list.ticksPerFrame;
    const std::int64_t length = n * tpf;
    const std::int64_t g = std::int64_t(x);
    std::int64_t f = 0;
    if (list.endCondition == int(EndCondition::Hold)) {
        f = g < 1 ? 0 : g < length ? g / tpf : n - 1;
    } else {
        // The remainder takes the sign of g: with 4 frames of 160 ticks, -160 stays -160, then
        // becomes 480 after the shift, which is frame 3.
        std::int64_t m = g % length;
        if (m < 0)
            m += length;
        f = m / tpf;
        if (list.endCondition == int(EndCondition::PingPong)) {
            // With the same 4 frames, g = 800 lies in pass 1, so frame 1 becomes 4 - 1 - 1 = 2; g
            // = -160 counts as mirrored too, so frame 3 becomes 0.
            bool mirrored = g >= 0 ? (g / length) % 2 == 1 : ((-g) / length) % 2 == 0;
            if (mirrored)
                f = n - f - 1;
        }
    }
    // The returned pointer belongs to the list's own string and lasts until the list is cleared or
    // loaded again.
    const std::string& file = list.files[std::size_t(list.frames[std::size_t(f)])];
    return file.empty() ? nullptr : file.c_str();
}

}  // namespace LumoUtils
