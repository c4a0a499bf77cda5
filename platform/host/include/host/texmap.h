// Materials and texture maps: what the renderer and the material editor call of them.
#pragma once

#include <windows.h>

#include "host/point3.h"
#include "host/ref.h"
#include "host/shade_context.h"

class ISave;
class ILoad;
class IMtlParams;
class ParamDlg;
class Texmap;
class Mtl;

// Material and map flags (MtlBase::SetMtlFlag / TestMtlFlag).
constexpr ULONG MTL_TEX_DISPLAY_ENABLED = 1u << 17;
constexpr ULONG MTL_BEING_EDITED = 1u << 0;

// What a map or material needs of the renderer (Requirements).
constexpr ULONG MTLREQ_UV = 1u << 1;
constexpr ULONG MTLREQ_BUMPUV = 1u << 4;
constexpr ULONG MTLREQ_DISPLACEMAP = 1u << 20;  // the material displaces its surface

// Material-editor slot types of a map (InitSlotType / MapSlotType).
constexpr int MAPSLOT_TEXTURE = 0;
constexpr int MAPSLOT_ENVIRON = 1;

// Texture tiling flags (GetTextureTiling).
constexpr int U_WRAP = 1 << 0;
constexpr int V_WRAP = 1 << 1;

class MtlBase : public ReferenceTarget {
  public:
    // The host's own data of a map or material (name, flags, G-buffer id), as a copy keeps it.
    MtlBase& operator=(const MtlBase& m) {
        flags_ = m.flags_;
        name_ = m.name_;
        gbufID = m.gbufID;
        return *this;
    }
    // Brings cached values up to date for time t and narrows `valid` to their validity.
    // Evaluation on render threads reads only what Update cached.
    virtual void Update(TimeValue /*t*/, Interval& /*valid*/) {}
    virtual void Reset() {}
    // Called by the renderer on every map and material of the scene before a render starts
    // and after it has ended (also when it failed); the answers are not used.
    virtual int RenderBegin(TimeValue /*t*/, ULONG /*flags*/ = 0) { return 1; }
    virtual int RenderEnd(TimeValue /*t*/) { return 1; }
    virtual Interval Validity(TimeValue /*t*/) { return FOREVER; }
    // The material editor's rollouts for this map or material.
    virtual ParamDlg* CreateParamDlg(HWND /*editor*/, IMtlParams* /*params*/) { return nullptr; }

    virtual int NumSubTexmaps() { return 0; }
    virtual Texmap* GetSubTexmap(int) { return nullptr; }
    virtual void SetSubTexmap(int, Texmap*) {}
    virtual MSTR GetSubTexmapSlotName(int) { return {}; }

    virtual ULONG Requirements(int /*subMtlNum*/) { return 0; }
    virtual ULONG LocalRequirements(int subMtlNum) { return Requirements(subMtlNum); }

    void SetMtlFlag(ULONG mask, BOOL on = TRUE) {
        flags_ = on ? (flags_ | mask) : (flags_ & ~mask);
    }
    BOOL TestMtlFlag(ULONG mask) const { return (flags_ & mask) ? TRUE : FALSE; }
    const MSTR& GetName() const { return name_; }
    void SetName(const MSTR& name) { name_ = name; }

    // The host's own part of a map's or material's saved data (its name and flags); plug-ins
    // wrap it in a chunk of their own around their data.
    IOResult SaveBase(ISave* isave);
    IOResult LoadBase(ILoad* iload);

    int GetGBufID() const { return gbufID; }
    void SetGBufID(int id) { gbufID = id; }

    // The material editor's slot type of the map.
    int defaultSlotType = MAPSLOT_TEXTURE;

  private:
    ULONG flags_ = 0;
    MSTR name_;
    int gbufID = 0;
};

class Texmap : public MtlBase {
  public:
    // Loads the files the map reads (bitmaps) for time t, outside any render; 1 on success.
    virtual int LoadMapFiles(TimeValue) { return 1; }
    SClass_ID SuperClassID() override { return TEXMAP_CLASS_ID; }

    // Colour (premultiplied alpha), mono value and bump perturbation at the shaded point.
    // Called from many render threads at once.
    virtual AColor EvalColor(ShadeContext& /*sc*/) { return AColor(0, 0, 0, 1); }
    virtual float EvalMono(ShadeContext& sc) {
        AColor c = EvalColor(sc);
        return (c.r + c.g + c.b) / 3.0f;
    }
    virtual Point3 EvalNormalPerturb(ShadeContext& /*sc*/) { return {}; }
    virtual BOOL IsHighDynamicRange() const { return FALSE; }
    // The mapping channel the map reads texture coordinates from.
    virtual int GetMapChannel() { return 1; }
};

class Mtl : public MtlBase {
  public:
    SClass_ID SuperClassID() override { return MATERIAL_CLASS_ID; }

    virtual Color GetAmbient(int /*mtlNum*/ = 0, BOOL /*backFace*/ = FALSE) { return {}; }
    virtual Color GetDiffuse(int /*mtlNum*/ = 0, BOOL /*backFace*/ = FALSE) {
        return {0.5f, 0.5f, 0.5f};
    }
    virtual Color GetSpecular(int /*mtlNum*/ = 0, BOOL /*backFace*/ = FALSE) { return {}; }
    virtual float GetShininess(int /*mtlNum*/ = 0, BOOL /*backFace*/ = FALSE) { return 0; }
    // How far the surface moves along its normal at the shaded point, for a renderer that
    // displaces materials asking for MTLREQ_DISPLACEMAP, and over which times that holds.
    virtual float EvalDisplacement(ShadeContext& /*sc*/) { return 0; }
    virtual Interval DisplacementValidity(TimeValue /*t*/) { return FOREVER; }
    virtual float GetXParency(int /*mtlNum*/ = 0, BOOL /*backFace*/ = FALSE) { return 0; }
    // The host's own shading of the point, used by renderers that know nothing better.
    virtual void Shade(ShadeContext& /*sc*/) {}

    virtual int NumSubMtls() { return 0; }
    virtual Mtl* GetSubMtl(int) { return nullptr; }
    virtual void SetSubMtl(int, Mtl*) {}
    virtual MSTR GetSubMtlSlotName(int) { return {}; }
};

// A material editor's parameter dialog of one map or material.
class ParamDlg {
  public:
    virtual ~ParamDlg() = default;
    virtual Class_ID ClassID() = 0;
    virtual void SetThing(ReferenceTarget* thing) = 0;
    virtual ReferenceTarget* GetThing() = 0;
    virtual void SetTime(TimeValue /*t*/) {}
    virtual void ReloadDialog() {}
    virtual void ActivateDlg(BOOL /*on*/) {}
    virtual void DeleteThis() = 0;
    // The sub-texture (or sub-material) a button of the dialog stands for; -1 for none.
    virtual int FindSubTexFromHWND(HWND) { return -1; }
    virtual int FindSubMtlFromHWND(HWND) { return -1; }
};

// The sub-texture-map interface of a map or material (GetInterface(I_SUBMAP)): its texture
// slots, as the material editor walks them.
constexpr ULONG I_SUBMAP = 0x1150;

class ISubMap {
  public:
    virtual ~ISubMap() = default;
    virtual int NumSubTexmaps() { return 0; }
    virtual Texmap* GetSubTexmap(int) { return nullptr; }
    virtual int MapSlotType(int) = 0;
    virtual void SetSubTexmap(int, Texmap*) {}
    virtual int SubTexmapOn(int) { return 1; }
    virtual MSTR GetSubTexmapSlotName(int) { return {}; }
    virtual BOOL SetDlgThing(ParamDlg*) { return FALSE; }
    virtual ReferenceTarget* GetRefTarget() = 0;
};
