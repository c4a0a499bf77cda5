// The material's prepass light map: registered with the renderer core as an irradiance-map
// owner, it receives the core's map, reads it from a per-frame file or lets the prepass
// compute it, writes it back in autosave mode, and keeps the point tree built over it.
#pragma once

#include <string>

#include "host/point3.h"
#include "illumination_map.h"
#include "lumocore/irradiance_map.h"

namespace LumoUtils {

class LumoCore;
class LumoContext;

enum SSSPrepassMode { kPrepassSingleFrame = 0, kPrepassAutosave = 1, kPrepassFromFile = 2 };

// name with text inserted before the extension of its last path element (or appended when it
// has none), cut to capacity - 1 characters: skin.lxsssmap at frame 7 gives skin0007.lxsssmap.
void insertBeforeExtension(const char* name, const char* text, char* out, int capacity);
// The per-frame name: insertBeforeExtension with the frame formatted as "%04i".
std::string frameFileName(const std::string& name, int frame);

class SSSLightMap : public IrradianceMapOwner {
  public:
    void setup(int prepassRate, int threads, float accuracy, LumoCore* core, int editorFlag,
               int prepassMode, const char* fileName);

    IrradianceMap* newIrradianceMap() override;
    void deleteIrradianceMap(IrradianceMap* map) override;
    void prepassFinished(IrradianceMap** map) override;

    // The settings record the core's map is made with (kIrradianceSettingsSize bytes).
    void settingsRecord(unsigned char out[kIrradianceSettingsSize]) const;
    void freeTree() { tree.clear(); }

    int prepassRate = -1;
    int passedOn = 0;
    int threadCount = 1;
    float accuracy = 1.0f;
    std::string fileName;
    int editorFlag = 0;
    LumoCore* core = nullptr;
    int prepassMode = kPrepassSingleFrame;
    int ownerIndex = -1;
    IlluminationMap tree;

  private:
    bool readsFile() const;
    void logFileFailure(const char* format, const std::string& name) const;
};

// Computes the irradiance at the context's point during the prepass: the direct light through
// a diffuse BRDF of the sub-surface colour (and the indirect light with GI scattered), divided
// by that colour, packed into the sample record.
class SSSLightMapSampler : public IrradianceSampler {
  public:
    SSSLightMapSampler(int enabledFlag, LumoContext& context, const Color& colour, int giFlag)
        : enabled(enabledFlag), ctx(context), color(colour), gi(giFlag) {}
    void sample(Color& result, int pass, int flags, IrradianceSample* record) override;

    int enabled;
    LumoContext& ctx;
    Color color;
    int gi;
};

}  // namespace LumoUtils
