/*
 * A procedural texture that picks one of two colours by square. Its parameters live in a block,
 * but EvalColor reads copies held in members, so shading needs no block lookup. Those copies must
 * be refreshed through cache whenever the block, its values or the time changes; Update,
 * SetReference, NotifyRefChanged and Clone do this.
 */
#include "host/checker.h"

#include <cmath>

#include "host/builtin_classes.h"
#include "host/interface.h"

namespace {

ParamBlockDesc2 checkerParams(
    0, "CheckerParams", 0, GetCheckerDesc(), P_AUTO_CONSTRUCT, 0,
    {
        Param(checker_color1, "color1", TYPE_RGBA, P_ANIMATABLE, 0).defPoint({0, 0, 0}),
        Param(checker_color2, "color2", TYPE_RGBA, P_ANIMATABLE, 0).defPoint({1, 1, 1}),
        Param(checker_tiling, "tiling", TYPE_FLOAT, P_ANIMATABLE, 0).def(4.0).range(0, 1e6),
        Param(checker_channel, "channel", TYPE_INT, 0, 0).def(1).range(0, 99),
    });

}  // namespace

ClassDesc2* GetCheckerDesc() {
    static host::BuiltinClassDesc desc("Checker", TEXMAP_CLASS_ID, checkerClassID, "Maps",
                                       []() -> Animatable* { return new CheckerTexmap; });
    return &desc;
}

// During the base constructor a virtual call reaches BlockOwner's SetReference and not the
// override below, so the members are filled here.
CheckerTexmap::CheckerTexmap() : BlockOwner(GetCheckerDesc()) {
    Interval valid = FOREVER;
    cache(0, valid);
}

// Each read may narrow valid to the time its value holds. Without a block the members keep what
// they had.
void CheckerTexmap::cache(TimeValue t, Interval& valid) {
    if (!pblock_)
        return;
    pblock_->GetValue(checker_color1, t, color1_, valid);
    pblock_->GetValue(checker_color2, t, color2_, valid);
    pblock_->GetValue(checker_tiling, t, tiling_, valid);
    pblock_->GetValue(checker_channel, t, channel_, valid);
}

void CheckerTexmap::Update(TimeValue t, Interval& valid) {
    cache(t, valid);
}

Interval CheckerTexmap::Validity(TimeValue t) {
    return pblock_ ? pblock_->GetValidity(t) : FOREVER;
}

// With tiling 4, the point (0.3, 0.6) scales to (1.2, 2.4), in square (1, 2); the sum 3 is odd, so
// it takes color2. Truncating instead of flooring would put -0.4 and 0.4 in the same square 0.
AColor CheckerTexmap::EvalColor(ShadeContext& sc) {
    Point3 uvw = sc.UVW(channel_);
    // Squares of 1 / tiling; floor keeps the pattern continuous across negative coordinates.
    long cu = static_cast<long>(std::floor(uvw.x * tiling_));
    long cv = static_cast<long>(std::floor(uvw.y * tiling_));
    return AColor(((cu + cv) & 1) ? color2_ : color1_, 1.0f);
}

void CheckerTexmap::SetReference(int i, ReferenceTarget* target) {
    BlockOwner::SetReference(i, target);
    Interval valid = FOREVER;
    cache(GetCOREInterface()->GetTime(), valid);
}

RefResult CheckerTexmap::NotifyRefChanged(Interval, ReferenceTarget* target, PartID&,
                                          RefMessage message) {
    // Just a change of the block itself matters; the members are then read again at the host's
    // current time.
    if (message == REFMSG_CHANGE && target == pblock_) {
        Interval valid = FOREVER;
        cache(GetCOREInterface()->GetTime(), valid);
    }
    return REF_SUCCEED;
}

ReferenceTarget* CheckerTexmap::Clone(RemapDir& remap) {
    auto* copy = cloneBlockInto(new CheckerTexmap, remap);
    copy->SetName(GetName());
    Interval valid = FOREVER;
    copy->cache(GetCOREInterface()->GetTime(), valid);
    return copy;
}
