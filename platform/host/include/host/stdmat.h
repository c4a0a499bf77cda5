// The host's standard material: a diffuse colour or map with a specular highlight, and a bump
// map that perturbs the shading normal.
#pragma once

#include "host/block_owner.h"
#include "host/builtin_classes.h"
#include "host/texmap.h"

constexpr Class_ID stdMatClassID(0x0002, 0);

enum StdMatParam : ParamID {
    std_diffuse,
    std_diffuseMap,
    std_specularLevel,
    std_glossiness,
    std_bumpMap,
    std_bumpAmount
};

class StdMat : public host::BlockOwner<Mtl> {
  public:
    StdMat();

    // Caches the values at t that render threads read.
    void Update(TimeValue t, Interval& valid) override;
    Interval Validity(TimeValue t) override;
    void Reset() override;

    Color GetDiffuse(int mtlNum = 0, BOOL backFace = FALSE) override;
    Color GetSpecular(int mtlNum = 0, BOOL backFace = FALSE) override;
    float GetShininess(int mtlNum = 0, BOOL backFace = FALSE) override;
    Texmap* GetDiffuseMap();
    void SetDiffuse(const Color& c, TimeValue t);
    void SetDiffuseMap(Texmap* map);
    Texmap* GetBumpMap();
    void SetBumpMap(Texmap* map);
    // How much of the bump map's perturbation reaches the normal (at the last Update).
    float GetBumpAmount() const { return bumpAmount_; }

    int NumSubTexmaps() override { return 2; }
    Texmap* GetSubTexmap(int i) override;
    void SetSubTexmap(int i, Texmap* map) override;
    MSTR GetSubTexmapSlotName(int i) override;
    ULONG Requirements(int subMtlNum) override;

    void SetReference(int i, ReferenceTarget* target) override;
    RefResult NotifyRefChanged(Interval changeInt, ReferenceTarget* target, PartID& partID,
                               RefMessage message) override;
    ReferenceTarget* Clone(RemapDir& remap) override;
    IOResult Save(ISave* isave) override { return SaveBase(isave); }
    IOResult Load(ILoad* iload) override { return LoadBase(iload); }

  private:
    void cache(TimeValue t, Interval& valid);

    Color diffuse_;
    float specularLevel_ = 0, glossiness_ = 0, bumpAmount_ = 1;
};

ClassDesc2* GetStdMatDesc();
