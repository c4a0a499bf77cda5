/*
 * Shows the daylight sky as an environment map, in two stages. Update gathers the parameters, from
 * the map's own block or from the scene's first enabled sun, and builds context_ from them;
 * EvalColor then only reads that context, so Update has to come first. Load and proc bring scenes
 * of older parameter versions up to date, guided by version_.
 */
#include "lumo_sky.h"

#include <cmath>
#include <numbers>

#include <host/interface.h>
#include <lumocore/context.h>

#include "sun_sky_fill.h"

using namespace LumoUtils;

namespace {

// The rollout reacts to nothing beyond its bindings.
class LumoSkyDlgProc : public SkelTexDlgProc {};
LumoSkyDlgProc skyDlgProc;

}  // namespace

// Directions below the horizon keep their azimuth: (0.6, 0, -0.8) becomes (0.6, 0, 0.001), then
// about (1, 0, 0.0017) after the second normalization.
Point3 skyViewDirection(const Point3& worldView) {
    Point3 v = worldView.Normalize();
    if (v.z >= 0.001f)
        return v;
    // Straight down has no azimuth of its own; raising z alone would turn it into the zenith.
    if (v.x * v.x + v.y * v.y < 1e-12f)
        v = Point3(1, 0, 0);
    v.z = 0.001f;
    return v.Normalize();
}

LumoSky::~LumoSky() {
    releaseSunSkyContext(context_);
}

// The version is a plain member outside the parameter block, so it is copied by hand. The context
// is not handed over here, as each map releases its own in its destructor.
ReferenceTarget* LumoSky::Clone(RemapDir& remap) {
    auto* copy = static_cast<LumoSky*>(SkeletonTexture::Clone(remap));
    if (copy)
        copy->version_ = version_;
    return copy;
}

RefResult LumoSky::NotifyRefChanged(Interval changeInt, ReferenceTarget* target, PartID& partID,
                                    RefMessage message) {
    SkeletonTexture::NotifyRefChanged(changeInt, target, partID, message);
    return REF_SUCCEED;
}

void LumoSky::Reset() {
    ivalid = NEVER;
    classDesc()->Reset(this, TRUE, TRUE);
}

void LumoSky::Update(TimeValue t, Interval& valid) {
    ivalid = Interval(t, t);
    // Starting from defaults keeps values of the other mode, or of a sun since removed, from
    // lingering.
    params_ = SunSkyParams();
    // The switch, the node, turbidity, ozone and water are read at time 0, so animating them has
    // no effect; the rest follow t.
    if (pblock->GetInt(sky_manual_sun_node, 0)) {
        sunNode_ = pblock->GetINode(sky_sun_node, 0);
        params_.turbidity = pblock->GetFloat(sky_sun_turbidity, 0);
        params_.ozone = pblock->GetFloat(sky_sun_ozone, 0);
        params_.waterVapour = pblock->GetFloat(sky_sun_water, 0);
        params_.intensityMultiplier = pblock->GetFloat(sky_sun_intensity_multiplier, t);
        params_.sizeMultiplier = pblock->GetFloat(sky_sun_size_multiplier, t);
        params_.filterColor = pblock->GetColor(sky_sun_filter_color, t);
        params_.invisible = pblock->GetInt(sky_sun_invisible, t);
        params_.skyModel = pblock->GetInt(sky_sky_model, t);
        params_.horizontalIlluminance = pblock->GetFloat(sky_indirect_horiz_illum, t);
        rendererUnitFlags(params_.legacyUnits, params_.physicalScale);
        if (sunNode_) {
            Interval tmValid = FOREVER;
            Matrix3 tm = sunNode_->GetObjectTM(t, &tmValid);
            // A vector transform leaves out the node's position: only its orientation aims the
            // sun.
            params_.sunDirection = tm.VectorTransform(Point3(0, 0, 1)).Normalize();
            ivalid &= tmValid;
        } else {
            params_.sunDirection = Point3(0, 0, 1);
        }
    } else {
        sunNode_ = findFirstEnabledSun(GetCOREInterface());
        if (sunNode_)
            fillSunSkyParams(sunNode_, t, params_, ivalid);
    }
    valid &= ivalid;
    // A physical unit of 1500 gives a scale of about 0.0021. This must precede the context update,
    // which takes the finished parameters.
    if (params_.physicalScale)
        params_.unitScale = std::numbers::pi_v<float> / exposurePhysicalUnit(t);
    updateSunSkyContext(context_, params_, 0);
}

AColor LumoSky::EvalColor(ShadeContext& sc) {
    // Before the first Update there is no context, and the map is opaque black.
    if (!context_)
        return AColor(0, 0, 0, 1);
    Point3 v = skyViewDirection(sc.VectorTo(sc.V(), REF_WORLD));
    float s = 0;
    int noDisc = 0;
    // The cast is valid only for this class of context; others keep sharpness 0 and see the disc.
    if (sc.ClassID() == LUMO_CONTEXT_CLASS_ID) {
        auto& ctx = static_cast<LumoContext&>(sc);
        s = ctx.raySharpness;
        // Rays for indirect light reach the sun through the sun light itself.
        noDisc = (ctx.rayFlags & kRayGI) ? 1 : 0;
    }
    Color c;
    evalSkyRadiance(context_, c, v, s, noDisc);
    return AColor(c, 1.0f);
}

IOResult LumoSky::Save(ISave* isave) {
    IOResult res = SkeletonTexture::Save(isave);
    if (res != IO_OK)
        return res;
    isave->BeginChunk(kSkyVersionChunk);
    std::int32_t version = version_;
    res = WriteValue(isave, version);
    isave->EndChunk();
    return res;
}

IOResult LumoSky::Load(ILoad* iload) {
    // A file without the version chunk must end up as version 0, not as the constructor's current
    // version.
    version_ = 0;
    iload->RegisterPostLoadCallback(this);
    return skeleton::load(*this, iload, [this](ILoad* in) {
        if (in->CurChunkID() != kSkyVersionChunk)
            return IO_OK;
        std::int32_t version = 0;
        IOResult res = ReadValue(in, version);
        version_ = version;
        return res;
    });
}

void LumoSky::proc(ILoad*) {
    if (!pblock)
        return;
    // The steps chain: a version 0 scene passes through both and ends at 2. Raising version_ in
    // each keeps a second call from flipping the switch back.
    if (version_ == 0) {
        // Before the version chunk the switch was stored the other way round.
        version_ = 1;
        pblock->SetValue(sky_manual_sun_node, 0, pblock->GetInt(sky_manual_sun_node, 0) ? 0 : 1);
    }
    if (version_ == 1) {
        version_ = 2;
        pblock->SetValue(sky_legacy_model, 0, 1);
    }
}

ParamMap2UserDlgProc* LumoSky::userDlgProc() {
    return &skyDlgProc;
}
