/*
 * Creates the irradiance map of the subsurface light, fills its samples, and turns it into the
 * tree used afterwards. setup comes first, since the other methods read its mode, file name and
 * core. newIrradianceMap then either loads a finished map and builds the tree at once, or returns
 * an empty map for the prepass. In the second case the sampler computes the entries, and
 * prepassFinished closes the map, builds the tree and saves the file if asked to.
 */
#include "sss_light_map.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "diffuse_brdf_roughness.h"
#include "lumocore/context.h"
#include "lumocore/core.h"

namespace LumoUtils {

void insertBeforeExtension(const char* name, const char* text, char* out, int capacity) {
    if (!out || capacity <= 0)
        return;
    out[0] = 0;
    if (!name)
        name = "";
    if (!text)
        text = "";
    const int length = int(std::strlen(name));
    int dot = -1;
    // Searches from the end and stops at a path separator, so a dot in a folder name is no
    // extension; index 0 is left out, so a leading dot is none either. Example: "a/sss.map" with
    // "0007" becomes "a/sss0007.map".
    for (int i = length - 1; i >= 1; --i) {
        char c = name[i];
        if (c == '.' || c == '/' || c == '\\') {
            if (c == '.')
                dot = i;
            break;
        }
    }
    int used = 0;
    auto append = [&](const char* s, int n) {
        // One byte stays reserved for the terminator, so a result that is too long is cut and
        // still ends in 0.
        int room = capacity - 1 - used;
        int take = std::max(0, std::min(n, room));
        std::memcpy(out + used, s, std::size_t(take));
        used += take;
        out[used] = 0;
    };
    if (dot >= 0) {
        append(name, dot);
        append(text, int(std::strlen(text)));
        append(name + dot, length - dot);
    } else {
        append(name, length);
        append(text, int(std::strlen(text)));
    }
}

std::string frameFileName(const std::string& name, int frame) {
    char number[16];
    // Pads to at least four digits: frame 7 gives "0007", while 12345 keeps its five.
    std::snprintf(number, sizeof number, "%04i", frame);
    char out[512];
    insertBeforeExtension(name.c_str(), number, out, int(sizeof out));
    return out;
}

void SSSLightMap::setup(int rate, int threads, float acc, LumoCore* c, int editor, int mode,
                        const char* name) {
    prepassRate = rate;
    threadCount = threads;
    accuracy = acc;
    core = c;
    editorFlag = editor;
    prepassMode = mode;
    fileName = name ? name : "";
    tree.setAccuracy(acc);
}

bool SSSLightMap::readsFile() const {
    // A true result also proves that core is set, which newIrradianceMap relies on when it uses
    // core unchecked.
    return core && !editorFlag && prepassMode == kPrepassFromFile;
}

void SSSLightMap::settingsRecord(unsigned char out[kIrradianceSettingsSize]) const {
    std::memset(out, 0, kIrradianceSettingsSize);
    // memcpy, because the record is a plain byte buffer with no float or int objects in it.
    auto putF = [&](int at, float v) { std::memcpy(out + at, &v, 4); };
    auto putI = [&](int at, int v) { std::memcpy(out + at, &v, 4); };
    putF(0, 0.4f);
    putF(4, 100.0f);
    putF(12, 0.8f);
    putI(20, 1);
    putI(24, 15);
    putI(28, 1);
    putI(36, passedOn);
    putI(48, 1);
    // Minimum and maximum are equal, so the map is computed at a single rate.
    putI(kIrradianceSettingsMinRate, prepassRate);
    putI(kIrradianceSettingsMaxRate, prepassRate);
    putI(kIrradianceSettingsCompute, readsFile() ? 0 : 1);
    putF(88, 1.0f);
    putF(92, 1.0f);
    putF(96, 1.0f);
    // The ones land at offsets 104, 120 and 136, the diagonal of a 3 by 3 float matrix; the memset
    // left zeros elsewhere.
    for (int i = 0; i < 3; ++i)
        putF(104 + 4 * (4 * i), 1.0f);  // the identity, row by row
}

void SSSLightMap::logFileFailure(const char* format, const std::string& name) const {
    if (!core)
        return;
    char text[700];
    std::snprintf(text, sizeof text, format, name.c_str());
    core->progressLog().log(2, kLogUserFileCode, text);
}

IrradianceMap* SSSLightMap::newIrradianceMap() {
    IrradianceMap* map = newDefaultIrradianceMap();
    unsigned char settings[kIrradianceSettingsSize];
    settingsRecord(settings);
    map->init(threadCount, settings, 1);
    if (!readsFile())
        return map;
    std::string name;
    auto* options =
        static_cast<ServicesOptions*>(core->getServicesInterface(kServicesKeepFileNameInterface));
    // Without the option the frame number is inserted, matching the names that prepassFinished
    // saves under.
    if (options && options->useFileNameAsGiven())
        name = fileName.substr(0, 511);
    else if (!fileName.empty())
        name = frameFileName(fileName, core->frameData().frameNumber);
    // A failed load is logged and the map still returned, but no tree is built from it.
    if (map->loadFromFile(name.c_str(), 1, 0.0f) != 0) {
        logFileFailure("Unable to read SSS irradiance map file \"%s\"\n", name);
        return map;
    }
    tree.build(*map);
    return map;
}

void SSSLightMap::deleteIrradianceMap(IrradianceMap* map) {
    deleteDefaultIrradianceMap(map);
}

void SSSLightMap::prepassFinished(IrradianceMap** mapPointer) {
    if (!mapPointer || !*mapPointer)
        return;
    IrradianceMap& map = **mapPointer;
    // A map read from a file has its tree already (or, when the read failed, none at all).
    if (map.loaded() || readsFile())
        return;
    // The map has to be finished before the tree is built from its samples.
    map.finish(kIrradianceFinishAll);
    tree.build(map);
    if (!core || editorFlag || prepassMode != kPrepassAutosave)
        return;
    // The tree exists by now, so these exits skip only the file; an aborted render would save an
    // incomplete map.
    if (core->progressLog().abortRequested() || core->frameData().noFileWrites)
        return;
    std::string name =
        fileName.empty() ? std::string() : frameFileName(fileName, core->frameData().frameNumber);
    if (map.saveToFile(name.c_str(), 0) != 0)
        logFileFailure("Unable to write SSS irradiance map to file \"%s\"\n", name);
}

void SSSLightMapSampler::sample(Color& result, int, int, IrradianceSample* record) {
    result = Color();
    if (!enabled)
        return;
    LumoCore* core = ctx.core;
    DiffuseBRDF_roughness brdf;
    brdf.color = color;
    brdf.useLightWeights = core && core->useLightWeights(ctx) ? 1 : 0;
    brdf.roughness = 0;
    brdf.doubleSided = 0;
    brdf.normal = ctx.diffuseNormal;
    // The context is borrowed from the caller, so its flags and nestCount have to be put back on
    // the way out.
    const unsigned savedFlags = ctx.rayFlags, savedFlags2 = ctx.rayFlags2;
    ctx.rayFlags |= 0x100u | 0x800u | (gi ? 0u : 0x200000u);
    ++ctx.nestCount;
    ctx.rayFlags2 = (ctx.rayFlags2 & ~3u) | 1u;
    Color e = core ? core->computeDirectLight(ctx, brdf) : Color();
    if (gi) {
        Color g = ctx.getDiffuseLight();
        ctx.resultColor = brdf.color * g;
        ctx.resultTransparency = Color();
        ctx.resultAlpha = Color(1, 1, 1);
        ctx.resultAlphaTransparency = Color();
        e += ctx.resultColor;
    }
    // Dividing by the colour leaves the light alone in the map: 0.2 reflected at a colour of 0.5
    // is stored as 0.4. A channel near zero is left undivided to avoid a division by zero.
    if (color.r > 1e-6f)
        e.r /= color.r;
    if (color.g > 1e-6f)
        e.g /= color.g;
    if (color.b > 1e-6f)
        e.b /= color.b;
    if (record)
        encodeIrradiance(e, *record);
    ctx.rayFlags = savedFlags;
    ctx.rayFlags2 = savedFlags2;
    --ctx.nestCount;
    result = e;
}

}  // namespace LumoUtils
