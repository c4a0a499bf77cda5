// The irradiance prepass: owners make their maps, the camera's view is shaded at the rate each
// map to be computed asks for with prepass contexts (whose lookups keep samples), and every
// map is finished before the image.
#include <algorithm>
#include <cmath>
#include <set>

#include "lumocore/core.h"
#include "lumocore/irradiance_map.h"
#include "lumocore/render_loop.h"

namespace LumoUtils {

int LumoCore::addIrradianceMapOwner(IrradianceMapOwner* owner) {
    if (!owner)
        return -1;
    owners_.push_back(owner);
    maps_.push_back(nullptr);
    return int(owners_.size()) - 1;
}

IrradianceMapOwner* LumoCore::getIrradianceMapOwner(int i) const {
    return i >= 0 && i < int(owners_.size()) ? owners_[std::size_t(i)] : nullptr;
}

IrradianceMap* LumoCore::irradianceMapAt(int i) const {
    return i >= 0 && i < int(maps_.size()) ? maps_[std::size_t(i)] : nullptr;
}

IrradianceMap* LumoCore::getIrradianceMap(const LumoContext&, int ownerIndex) const {
    return irradianceMapAt(ownerIndex);
}

void LumoCore::newIrradianceMaps() {
    for (std::size_t i = 0; i < owners_.size(); ++i) {
        maps_[i] = owners_[i]->newIrradianceMap();
        if (maps_[i])
            owners_[i]->prepassBegin(maps_[i]);
    }
}

void LumoCore::finishIrradianceMaps() {
    for (std::size_t i = 0; i < owners_.size(); ++i)
        if (maps_[i]) {
            maps_[i]->setRecording(false);
            owners_[i]->prepassFinished(&maps_[i]);
        }
    for (std::size_t i = 0; i < owners_.size(); ++i)
        if (maps_[i])
            owners_[i]->imageBegin(maps_[i]);
}

void LumoCore::deleteIrradianceMaps() {
    for (std::size_t i = 0; i < owners_.size(); ++i)
        if (maps_[i])
            owners_[i]->deleteIrradianceMap(maps_[i]);
    owners_.clear();
    maps_.clear();
}

namespace {

// 2^rate, kept between 1/256 and 4 (and so never a shift by 31 or more).
double rateScale(int rate) {
    return std::ldexp(1.0, std::clamp(rate, -8, 2));
}

}  // namespace

bool runIrradiancePrepasses(LumoCore& core,
                            const std::function<std::unique_ptr<LumoCamera>(int, int)>& cameraFor,
                            int width, int height, const RenderOptions& options) {
    core.newIrradianceMaps();
    std::set<int> rates;
    for (int i = 0; i < core.getNumIrradianceMapOwners(); ++i)
        if (IrradianceMap* m = core.irradianceMapAt(i); m && m->wantsPrepass())
            rates.insert(std::clamp(m->minRate(), -8, 2));
    bool ok = true;
    for (int rate : rates) {
        for (int i = 0; i < core.getNumIrradianceMapOwners(); ++i)
            if (IrradianceMap* m = core.irradianceMapAt(i))
                m->setRecording(m->wantsPrepass() && std::clamp(m->minRate(), -8, 2) == rate);
        double scale = rateScale(rate);
        int w = std::max(1, int(std::lround(width * scale)));
        int h = std::max(1, int(std::lround(height * scale)));
        std::unique_ptr<LumoCamera> camera = cameraFor(w, h);
        if (!camera)
            continue;
        Framebuffer image(w, h);
        RenderOptions pass;
        pass.samplesPerPixel = 1;
        pass.tileSize = options.tileSize;
        pass.contextMode = kContextModePrepass;
        core.progressLog().detail("Irradiance prepass at %dx%d", w, h);
        ok = renderFrame(core, *camera, image, pass) && ok;
    }
    // The owners' finish hooks merge what each map kept.
    core.finishIrradianceMaps();
    return ok;
}

}  // namespace LumoUtils
