// Image file lists (".ifl"): text files naming one image file per frame, so a texture can
// change over an animation. A line holds a file name and an optional repeat count; ';' starts
// a comment; a name without a folder is taken from the list's own folder; a line naming
// another list includes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lumocore/progress_log.h"

namespace LumoUtils {

constexpr std::size_t kMaxListPath = 1023;  // longer names are refused, never cut
constexpr std::size_t kMaxListLine = 2048;  // a longer line fails the list
constexpr int kMaxRepeat = 1000;

enum class EndCondition { Loop = 0, PingPong = 1, Hold = 2 };

struct ImageFileList {
    int ticksPerFrame = 1;
    int startFrame = 0;  // ticks
    float playbackRate = 1.0f;
    int endCondition = 0;  // EndCondition
    bool loaded = false;
    std::string path;
    std::vector<int> frames;         // per frame of the expanded list, its file's index
    std::vector<std::string> files;  // distinct paths, in order of first appearance
};

// The name ends in ".ifl" (any letter case).
bool isImageFileList(const char* name);
// Reads the list at `path` into the record; a list that failed is not read again while its
// path stays the same. Reports to `log` (may be null).
bool load(ImageFileList& list, const std::string& path, ProgressLog* log);
// The file for a time in ticks, or null.
const char* fileAt(const ImageFileList& list, std::int64_t time);
void clear(ImageFileList& list);

}  // namespace LumoUtils
