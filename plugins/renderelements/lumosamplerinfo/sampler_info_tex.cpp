/*
 * Serves the sampler-info vector to shading networks as a texture, with a rollout in the material
 * editor. Update copies the parameter block into cached settings, and EvalColor works from that
 * cache alone, so Update has to run before shading and again after a change. NotifyRefChanged
 * empties the validity interval, which makes the next Update read the block. The rollout's dialog
 * points one shared procedure object at its texture, both when it is built and when SetThing moves
 * it to another.
 */
#include "sampler_info_tex.h"

#include <host/iparamm2.h>
#include <host/mparammap2.h>
#include <lumorender/pb2_template.h>
#include <plugin_entry.h>

#include "resource.h"
#include "sampler_info_params.h"

namespace LumoUtils {

namespace {

constexpr const char* kRolloutTitle = "LumoSamplerInfoTex Parameters";

Animatable* createTexture() {
    return new LumoSamplerInfoTex;
}

// The renderer plug-in sees the block descriptor once, before the first block is built.
SkeletonClassDesc* descWithBlockReady() {
    // A repeated call for a later texture does no harm: it returns false, and the result is not
    // needed here.
    initPBlockDesc(samplerInfoTexBlock());
    return GetSamplerInfoTexDesc();
}

SamplerInfoTexDlgProc dlgProc;

// The texture's material-editor dialog: the skeleton's dialog, but titled as the texture's
// rollout rather than after its sub-anim.
class SamplerInfoTexParamDlg : public ParamDlg {
  public:
    SamplerInfoTexParamDlg(LumoSamplerInfoTex* tex, HWND editor, IMtlParams* params) : thing_(tex) {
        IParamBlock2* block = tex->GetParamBlock(0);
        win::DialogTemplate* dialog = Pb2TemplateGenerator::GenerateTemplateEx(
            block, kRolloutTitle, kSkeletonRolloutWidth, nullptr, 0);
        map_ = CreateMParamMap2(0, block, params, hInstance, editor, nullptr, nullptr, dialog,
                                kRolloutTitle, 0, &dlgProc, nullptr, 4000);
        // The template is released as soon as the map is built, so nothing may keep a pointer to
        // it.
        Pb2TemplateGenerator::ReleaseDlgTemplate(dialog);
        dlgProc.texture = tex;
    }
    Class_ID ClassID() override { return kSamplerInfoTexClassID; }
    void SetThing(ReferenceTarget* m) override {
        thing_ = m;
        dlgProc.texture = m;
        if (map_)
            map_->SetParamBlock(m ? m->GetParamBlock(0) : nullptr);
    }
    ReferenceTarget* GetThing() override { return thing_; }
    void SetTime(TimeValue) override {}
    void ReloadDialog() override {}
    void ActivateDlg(BOOL) override {}
    // With a private destructor the dialog can only live on the heap and end through this call.
    // The map is destroyed before the object that holds its pointer.
    void DeleteThis() override {
        if (map_)
            DestroyMParamMap2(map_);
        map_ = nullptr;
        delete this;
    }

  private:
    ~SamplerInfoTexParamDlg() override = default;
    ReferenceTarget* thing_;
    IParamMap2* map_ = nullptr;
};

}  // namespace

SkeletonClassDesc* GetSamplerInfoTexDesc() {
    static SkeletonClassDesc desc({"LumoSamplerInfoTex", "LumoSamplerInfoTex", "", TEXMAP_CLASS_ID,
                                   kSamplerInfoTexClassID, IDB_BROWSER_IMAGE, IDB_BROWSER_MASK,
                                   &createTexture});
    return &desc;
}

INT_PTR SamplerInfoTexDlgProc::DlgProc(TimeValue t, IParamMap2* map, HWND, UINT msg, WPARAM,
                                       LPARAM) {
    if (msg == WM_INITDIALOG && map)
        applySamplerInfoEnabling(map, map->GetParamBlock(), t);
    return FALSE;
}

void SamplerInfoTexDlgProc::SetThing(ReferenceTarget* thing) {
    texture = thing;
}

// The base's argument is evaluated before the base constructor runs, which is what puts the
// descriptor's setup ahead of the block.
LumoSamplerInfoTex::LumoSamplerInfoTex() : SkeletonTexture(descWithBlockReady()) {}

ParamMap2UserDlgProc* LumoSamplerInfoTex::userDlgProc() {
    return &dlgProc;
}

RefResult LumoSamplerInfoTex::NotifyRefChanged(Interval, ReferenceTarget* target, PartID&,
                                               RefMessage msg) {
    if (msg != REFMSG_CHANGE)
        return REF_SUCCEED;
    ivalid = NEVER;
    if (target == pblock && pblock) {
        if (IParamMap2* map = pblock->GetMap()) {
            ParamID changed = pblock->LastNotifyParamID();
            map->Invalidate(changed);
            if (changed == kSamplerType || changed == kSamplerCoordSystem)
                applySamplerInfoEnabling(map, pblock, GetCOREInterface()->GetTime());
        }
    }
    return REF_SUCCEED;
}

void LumoSamplerInfoTex::Update(TimeValue t, Interval& valid) {
    if (!ivalid.InInterval(t)) {
        // The cache holds up to t and no further: after an update at 0, one at a later time reads
        // the block again.
        ivalid = Interval(TIME_NegInfinity, t);
        readSamplerInfoSettings(pblock, cached);
        // Identity comes first, so a relative space without a node falls back to world
        // coordinates.
        cached.relativeInverse.IdentityMatrix();
        if (cached.coord_system == kSpaceRelative)
            if (INode* node = pblock->GetINode(kSamplerRelativeNode, 0)) {
                Interval tmValid = FOREVER;
                // The inverse takes world points into the node's space: for a node moved to (10,
                // 0, 0), world (10, 0, 0) becomes the origin. An animated node then shortens the
                // validity through tmValid.
                cached.relativeInverse = Inverse(node->GetNodeTM(t, &tmValid));
                ivalid &= tmValid;
            }
    }
    valid &= ivalid;
}

ParamDlg* LumoSamplerInfoTex::CreateParamDlg(HWND editor, IMtlParams* params) {
    return new SamplerInfoTexParamDlg(this, editor, params);
}

AColor LumoSamplerInfoTex::EvalColor(ShadeContext& sc) {
    noteGBufferID(sc);
    // No bump normal is passed; the texture's type range ends at 4, below the type that needs one.
    Point3 v = samplerInfoVector(sc, cached);
    return AColor(v.x, v.y, v.z, 1.0f);
}

}  // namespace LumoUtils
