// The host's checker map: two colours in squares over a mapping channel's UV.
#pragma once

#include "host/block_owner.h"
#include "host/texmap.h"

constexpr Class_ID checkerClassID(0x0200, 0);

enum CheckerParamID { checker_color1, checker_color2, checker_tiling, checker_channel };

ClassDesc2* GetCheckerDesc();

class CheckerTexmap : public host::BlockOwner<Texmap> {
  public:
    CheckerTexmap();

    void Update(TimeValue t, Interval& valid) override;
    Interval Validity(TimeValue t) override;
    // Reads only what the last Update (or edit) cached: safe on every render thread.
    AColor EvalColor(ShadeContext& sc) override;
    int GetMapChannel() override { return channel_; }

    void SetReference(int i, ReferenceTarget* target) override;
    RefResult NotifyRefChanged(Interval changeInt, ReferenceTarget* target, PartID& partID,
                               RefMessage message) override;
    ReferenceTarget* Clone(RemapDir& remap) override;
    IOResult Save(ISave* isave) override { return SaveBase(isave); }
    IOResult Load(ILoad* iload) override { return LoadBase(iload); }

  private:
    void cache(TimeValue t, Interval& valid);

    Color color1_{0, 0, 0};
    Color color2_{1, 1, 1};
    float tiling_ = 4;
    int channel_ = 1;
};
