/*
 * Shades one point of a softbox panel from values cached out of a parameter block. Update copies
 * the parameters and gradient knots into members when the cached interval no longer covers the
 * requested time, so it has to run before shading at that time. EvalColor and frameNoiseValue then
 * work from those members and the noise tables without touching the block. The sub-map and dialog
 * methods go to the block itself, so a change made there reaches shading through a later Update.
 */
#include "softbox.h"

#include <algorithm>
#include <cmath>

#include <host/iparamm2.h>

namespace {

constexpr int kSoftboxMapChannel = 1;

// c × (tint × k + (1 − k)) per channel: a tint of strength k.
Color tinted(const Color& c, const Color& tint, float k) {
    // Strength 0 leaves c unchanged and 1 multiplies it fully by the tint. A tint channel of 0.5
    // at strength 0.5 scales that channel by 0.5 × 0.5 + 0.5 = 0.75.
    return c * (tint * k + Color(1 - k, 1 - k, 1 - k));
}

Color nonNegative(const Color& c) {
    return {std::max(c.r, 0.0f), std::max(c.g, 0.0f), std::max(c.b, 0.0f)};
}

// The spot's offset wrapped into [-0.5, 0.5]: the spot repeats with period 1.
float wrapSpotOffset(float d) {
    const float a = d + 0.5f;
    // trunc rounds toward zero, so f keeps the sign of a and the two signs need different shifts.
    // An offset of 0.7 gives a = 1.2, f = 0.2 and the result -0.3; -0.7 gives a = -0.2, f = -0.2
    // and the result 0.3.
    const float f = a - std::trunc(a);
    return f >= 0 ? f - 0.5f : f + 0.5f;
}

}  // namespace

Softbox::Softbox() : SkeletonTexture(GetSoftboxDesc()) {
    if (pblock)
        setDefaultGradients();
}

void Softbox::setDefaultGradients() {
    // Each colour table is addressed as pos + 1, which relies on the enum keeping every Col id
    // right after its Pos id. These three run from black at 0 to white at 1.
    for (ParamID pos : {sb_vertGradPos, sb_horizGradPos, sb_radGradPos}) {
        // Both tables get their size before values are written by index.
        pblock->SetCount(pos, 2);
        pblock->SetCount(pos + 1, 2);
        pblock->SetValue(pos, 0, 0.0f, 0);
        pblock->SetValue(pos, 0, 1.0f, 1);
        pblock->SetValue(pos + 1, 0, Point3(0, 0, 0), 0);
        pblock->SetValue(pos + 1, 0, Point3(1, 1, 1), 1);
    }
    // The frame stays white up to 0.85 and reaches black at 1, which is the panel's border in
    // EvalColor's frame coordinate.
    pblock->SetCount(sb_frameGradPos, 3);
    pblock->SetCount(sb_frameGradCol, 3);
    const float positions[3] = {0.0f, 0.85f, 1.0f};
    const Point3 colours[3] = {{1, 1, 1}, {1, 1, 1}, {0, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        pblock->SetValue(sb_frameGradPos, 0, positions[i], i);
        pblock->SetValue(sb_frameGradCol, 0, colours[i], i);
    }
}

// Reads a whole vignette from its On id alone: Flip, Pos and Col are taken as the next three ids,
// so that order in the enum must hold for all four vignettes. Every read passes ivalid, so an
// animated knot also limits how long the cache lasts.
void Softbox::readGradient(GradientSlot& slot, ParamID onId, TimeValue t) {
    pblock->GetValue(onId, t, slot.on, ivalid);
    pblock->GetValue(onId + 1, t, slot.flip, ivalid);
    const ParamID pos = onId + 2, col = onId + 3;
    // A script can leave the two tables of different lengths: knots need both.
    const int n = std::min(pblock->Count(pos), pblock->Count(col));
    slot.gradient.ResizeKnots(n);
    for (int i = 0; i < n; ++i) {
        float p = 0;
        Point3 c;
        pblock->GetValue(pos, t, p, ivalid, i);
        pblock->GetValue(col, t, c, ivalid, i);
        slot.gradient.SetPoint(i, p, Color(c));
    }
    // Rebuild comes last because the knots have to be in place before the gradient is built from
    // them.
    slot.gradient.Rebuild();
}

void Softbox::Update(TimeValue t, Interval& valid) {
    // A time inside the cached interval skips all the reads, and only the caller's interval is
    // narrowed below.
    if (pblock && !ivalid.InInterval(t)) {
        ivalid = Interval(TIME_NegInfinity, t);
        pblock->GetValue(sb_baseColor, t, baseColor, ivalid);
        pblock->GetValue(sb_baseTex, t, baseTex, ivalid);
        pblock->GetValue(sb_baseTexOn, t, baseTexOn, ivalid);
        pblock->GetValue(sb_baseTint, t, baseTint, ivalid);
        pblock->GetValue(sb_baseTintStrength, t, baseTintStrength, ivalid);
        pblock->GetValue(sb_baseTintOn, t, baseTintOn, ivalid);
        pblock->GetValue(sb_baseMultiplier, t, baseMultiplier, ivalid);
        pblock->GetValue(sb_baseGamma, t, baseGamma, ivalid);
        pblock->GetValue(sb_spotsOn, t, spotsOn, ivalid);
        pblock->GetValue(sb_spotsMultiplier, t, spotsMultiplier, ivalid);
        pblock->GetValue(sb_spotsMode, t, spotsMode, ivalid);
        pblock->GetValue(sb_spotsUOffset, t, spotsUOffset, ivalid);
        pblock->GetValue(sb_spotsUTiling, t, spotsUTiling, ivalid);
        pblock->GetValue(sb_spotsUTilingOn, t, spotsUTilingOn, ivalid);
        pblock->GetValue(sb_spotsVOffset, t, spotsVOffset, ivalid);
        pblock->GetValue(sb_spotsVTiling, t, spotsVTiling, ivalid);
        pblock->GetValue(sb_spotsVTilingOn, t, spotsVTilingOn, ivalid);
        pblock->GetValue(sb_spotsOuterRadius, t, spotsOuterRadius, ivalid);
        pblock->GetValue(sb_spotsInnerRadius, t, spotsInnerRadius, ivalid);
        pblock->GetValue(sb_spotsExponents, t, spotsExponents, ivalid);
        pblock->GetValue(sb_spotsTint, t, spotsTint, ivalid);
        pblock->GetValue(sb_spotsTintStrength, t, spotsTintStrength, ivalid);
        pblock->GetValue(sb_spotsTintOn, t, spotsTintOn, ivalid);
        pblock->GetValue(sb_frameTint, t, frameTint, ivalid);
        pblock->GetValue(sb_frameTintStrength, t, frameTintStrength, ivalid);
        pblock->GetValue(sb_frameTintOn, t, frameTintOn, ivalid);
        pblock->GetValue(sb_frameNoisePhase, t, frameNoisePhase, ivalid);
        pblock->GetValue(sb_frameNoiseFractal, t, frameNoiseFractal, ivalid);
        pblock->GetValue(sb_frameNoiseAmount, t, frameNoiseAmount, ivalid);
        pblock->GetValue(sb_frameNoiseSize, t, frameNoiseSize, ivalid);
        pblock->GetValue(sb_frameNoiseLevels, t, frameNoiseLevels, ivalid);
        // The map's own validity is folded into ivalid; an animated map therefore ends the cache
        // and gets updated again along with the parameters.
        if (baseTex)
            baseTex->Update(t, ivalid);
        readGradient(vertGrad, sb_vertGradOn, t);
        readGradient(horizGrad, sb_horizGradOn, t);
        readGradient(radGrad, sb_radGradOn, t);
        readGradient(frameGrad, sb_frameGradOn, t);
    }
    valid &= ivalid;
}

void Softbox::Reset() {
    // NEVER contains no time, so the next Update has to read everything again.
    ivalid = NEVER;
    GetSoftboxDesc()->Reset(this, TRUE, TRUE);
}

// The indexes match NumSubs and SubAnimName: 0 is the parameter block, 1 the base map, which may
// be null.
Animatable* Softbox::SubAnim(int i) {
    if (i == 0)
        return pblock;
    if (i == 1)
        return GetSubTexmap(0);
    return nullptr;
}

MSTR Softbox::SubAnimName(int i) {
    return i == 0 ? "Params" : i == 1 ? "Base" : "???";
}

Texmap* Softbox::GetSubTexmap(int i) {
    // Reads the block rather than the cached baseTex, which can lag behind until Update runs.
    return i == 0 && pblock ? pblock->GetTexmap(sb_baseTex, 0) : nullptr;
}

void Softbox::SetSubTexmap(int i, Texmap* map) {
    if (i == 0 && pblock)
        pblock->SetValue(sb_baseTex, 0, map);
}

BOOL Softbox::SetDlgThing(ParamDlg*) {
    if (pblock)
        if (IParamMap2* map = pblock->GetMap(0))
            map->Invalidate();
    return TRUE;
}

ParamDlg* Softbox::CreateParamDlg(HWND editor, IMtlParams* params) {
    return GetSoftboxDesc()->CreateParamDlgs(editor, params, this);
}

// Phase moves through a series of unrelated noise slices, one per whole number, and blends the two
// neighbours. Phase 2.25 mixes slice 2 at weight 0.75 with slice 3 at 0.25, so the result stays
// continuous as the phase passes a whole number.
double Softbox::frameNoiseValue(float u, float v, float w) const {
    if (frameNoiseAmount <= 0.001f)
        return 0.0;
    SoftboxNoiseSettings s = noiseSettings;
    s.frequency = 1000.0f / frameNoiseSize;
    s.octaves = frameNoiseLevels;
    s.mode = frameNoiseFractal;
    // floor, unlike trunc, keeps f in [0, 1) for negative phases: -0.25 gives base -1 and f 0.75.
    const float base = std::floor(frameNoisePhase);
    const float f = frameNoisePhase - base;
    double slice[2] = {0, 0};
    // A whole phase weighs the second slice by 0: it need not be computed.
    const int slices = f == 0 ? 1 : 2;
    float x[2], y[2], z[2];
    for (int n = 0; n < slices; ++n) {
        const float k = base + n;
        // Each slice samples the noise at its own shifted place: slice 2 is moved by (18, 34,
        // 102), slice 3 by (27, 51, 153).
        x[n] = 9 * k + u;
        y[n] = 17 * k + v;
        z[n] = 51 * k + w;
    }
    // A single sample uses neither coordScale nor the output scales; they belong to the octave
    // sums.
    if (s.mode == 0) {
        for (int n = 0; n < slices; ++n)
            slice[n] = noiseTables.noise(x[n], y[n], z[n], s.frequency);
    } else {
        for (int n = 0; n < slices; ++n) {
            x[n] *= s.coordScale;
            y[n] *= s.coordScale;
            z[n] *= s.coordScale;
        }
        // The two slices' octaves side by side cost little more than one slice's.
        if (slices == 2)
            noiseTables.octaveSumPair(x, y, z, s, slice);
        else
            slice[0] = noiseTables.octaveSum(x[0], y[0], z[0], s);
        for (int n = 0; n < slices; ++n)
            slice[n] *= s.outputScaleA * s.outputScaleB;
    }
    return (slice[0] * (1 - f) + slice[1] * f) * frameNoiseAmount;
}

AColor Softbox::EvalColor(ShadeContext& sc) {
    if (!sc.doMaps)
        return AColor(0, 0, 0, 0);
    noteGBufferID(sc);

    Color c = baseColor;
    // An enabled texture with no map gives black, not the base colour.
    if (baseTexOn)
        c = baseTex ? Color(baseTex->EvalColor(sc)) : Color(0, 0, 0);
    if (baseTintOn)
        c = tinted(c, baseTint, baseTintStrength);

    // Channel 0 is the vertex-colour channel, which a panel mesh seldom has: the panel is laid
    // out over the default texture channel.
    const Point3 uvw = sc.UVW(kSoftboxMapChannel);
    const float u = uvw.x, v = uvw.y;
    if (spotsOn) {
        // Tiling scales the distance from the centre even when wrapping is off: a tiling of 2
        // halves the spot's size along U, and the flag decides whether it repeats.
        float du = (u - 0.5f) * spotsUTiling + spotsUOffset;
        float dv = (v - 0.5f) * spotsVTiling + spotsVOffset;
        if (spotsUTilingOn)
            du = wrapSpotOffset(du);
        if (spotsVTilingOn)
            dv = wrapSpotOffset(dv);
        const float d2 = du * du + dv * dv;
        const float ri2 = spotsInnerRadius * spotsInnerRadius;
        const float ro2 = spotsOuterRadius * spotsOuterRadius;
        float s = 0;
        // Squared distances avoid a root. The falloff is reached only when ri2 <= d2 < ro2, so its
        // divisor is positive; an outer radius no larger than the inner leaves a hard-edged disc.
        // With radii 0.4 and 0.5, exponent 1 and distance 0.45, s = (0.25 - 0.2025) / 0.09, about
        // 0.53.
        if (d2 < ri2)
            s = 1;
        else if (d2 < ro2)
            s = std::pow((ro2 - d2) / (ro2 - ri2), spotsExponents);
        Color spot(s, s, s);
        if (spotsTintOn)
            spot = tinted(spot, spotsTint, spotsTintStrength);
        c = spotsMode == 0 ? c + spot * spotsMultiplier : c - spot * spotsMultiplier;
        // A dark spot can push a channel below zero: 0.5 - 1 × 0.8 = -0.3 becomes 0.
        c = nonNegative(c);
    }
    if (vertGrad.on)
        c = c * vertGrad.gradient.Evaluate(vertGrad.flip ? 1 - v : v);
    if (horizGrad.on)
        c = c * horizGrad.gradient.Evaluate(horizGrad.flip ? 1 - u : u);
    if (radGrad.on) {
        // r is 1 at the middle of each side and about 1.41 at the corners, so Evaluate can be
        // given values beyond 1, or below 0 when flipped.
        const float r = 2 * std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f));
        c = c * radGrad.gradient.Evaluate(radGrad.flip ? 1 - r : r);
    }
    if (frameGrad.on) {
        const float a = std::fabs(2 * (u - 0.5f)), b = std::fabs(2 * (v - 0.5f));
        // The larger of the two axis distances makes rectangular contours: 0 at the centre, 1
        // along the whole border. The noise is added after the flip and can carry x outside 0..1.
        const float m = b <= a ? a : b;
        const float x =
            static_cast<float>((frameGrad.flip ? 1 - m : m) + frameNoiseValue(u, v, uvw.z));
        Color g = frameGrad.gradient.Evaluate(x);
        if (frameTintOn)
            g = tinted(g, frameTint, frameTintStrength);
        c = c * g;
    }
    c = c * baseMultiplier;
    if (std::fabs(baseGamma - 1) > 1e-6f) {
        // pow of a negative base with a fractional exponent is NaN, so channels are clamped first.
        // Gamma 2 turns 0.25 into 0.5.
        c = nonNegative(c);
        const float e = 1 / baseGamma;
        c = {std::pow(c.r, e), std::pow(c.g, e), std::pow(c.b, e)};
    }
    return AColor(c, 1);
}
