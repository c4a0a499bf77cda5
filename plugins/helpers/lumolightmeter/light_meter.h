// The light meter: a rectangle of measuring points that measures, by baking the lighting
// with the Lumo renderer, the total, direct and indirect illuminance, the daylight factor and
// where the light comes from; shows them in the viewports and writes them to CSV files.
// RendPlane is the grid geometry a measurement bakes on.
#pragma once

#include <cstdio>
#include <vector>

#include <host/fpinterface.h>

#include "base_component.h"

namespace LumoLightMeter {

constexpr Class_ID kLightMeterClassID(0x77ec0e7b, 0x66981e11);
constexpr Class_ID kRendPlaneClassID(0x70de25da, 0x359f1e50);
constexpr Interface_ID kLightMeterInterfaceID(0x771141b0, 0x653c1ad0);

enum MeterParam : ParamID {
    kActive = 1,
    kWidth = 2,
    kLength = 3,
    kWSegs = 4,
    kLSegs = 5,
    kOrient = 6,
    kColors = 7,
    kText = 8,
    kDispValue = 9,
    kLog = 11,
    kMin = 12,
    kMax = 13,
    kNodeName = 14,
    kTotal = 40,
    kDirect = 41,
    kIndirect = 42,
    kDaylight = 43,
    kTotalDir = 50,
    kDirectDir = 51,
    kIndirectDir = 52,
};

// Rollout controls.
constexpr int kMeterDialog = 101;
constexpr int kCalculateButton = 1014, kSaveCsvButton = 1015, kDispValueList = 1013;
constexpr int kMinLabel = 1020, kMaxLabel = 1021;
constexpr int kLogCheck = 1019;
// The colour legend: a picture of bitmap 103, the ramp from blue through green to red.
constexpr int kLegendPicture = 1022, kLegendBitmap = 103;
constexpr int kLegendWidth = 150, kLegendHeight = 24;

class RendPlane : public CBaseComponent {
  public:
    ClassDesc2* GetComponentClassDesc() override;
    int IsRenderable() override { return 1; }
    void GetLocalBoundBox(TimeValue, INode*, ViewExp*, Box3& box) override;
    Mesh* GetRenderMesh(TimeValue t, INode* node, BOOL& needDelete) override {
        return SimpleObject::GetRenderMesh(t, node, needDelete);
    }
    // Built once: a plane whose mesh has faces keeps it.
    void BuildMesh(TimeValue t) override;

    int wsegs = 0, lsegs = 0;
    float width = 0, length = 0;
};

class LumoLightMeterFPInterface : public FPMixinInterface {
  public:
    virtual void Calculate() = 0;
    virtual void SaveCSV(const char* filename) = 0;
    FPInterfaceDesc* GetDesc() override;

  protected:
    FPStatus _dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override;
};

class LightMeter : public CBaseComponent, public LumoLightMeterFPInterface {
  public:
    LightMeter();

    using CBaseComponent::GetInterface;
    BaseInterface* GetInterface(Interface_ID id) override;
    ClassDesc2* GetComponentClassDesc() override;
    unsigned GetCreationStyle() override { return kStyleRectangle | kSizesIntoBlock; }
    const char* GetObjectName() override { return "LumoLightMeter"; }
    BOOL OKtoDisplay(TimeValue) override { return FALSE; }
    void BuildMesh(TimeValue t) override;
    int Display(TimeValue t, INode* node, ViewExp* vpt, int flags) override;
    void GetLocalBoundBox(TimeValue t, INode* node, ViewExp* vp, Box3& box) override;
    RefResult NotifyRefChanged(Interval changeInt, ReferenceTarget* target, PartID& part,
                               RefMessage message) override;
    void OnCommand(int id) override;

    void Calculate() override;
    void SaveCSV(const char* filename) override;

    // Measures through `node` (Part of the measurement's own file).
    void measureLight(INode* node);
    // Enables the colour-scale controls of the open rollout when colours show a value
    // other than the daylight factor.
    void updateColorScaleControls();
    // The "Save to CSV file" button: a save dialog, then the file.
    void saveCsvFromDialog();

  private:
    // The grid the mesh was last built for: a redraw rebuilds it only when that changed.
    struct Grid {
        int nx = -1, ny = -1;
        float width = 0, length = 0;
        bool operator==(const Grid&) const = default;
    } builtFor_;
    // The cells' colours, kept between redraws: a redraw of a meter whose block has not
    // changed since (every value, the scale and the choice of value are in it) reuses them.
    std::vector<Point3> cellColours_;
    const IParamBlock2* coloursFor_ = nullptr;  // the block they were made from, null: none
};

// The meter's last measurement as CSV text into `file`, which stays open.
void writeLightMeterCsv(LightMeter* meter, FILE* file);
// The pseudo colour of a ramp position: 0 blue, 0.5 green, 1 red; black below -0.5, white
// above 1.5; black for a position that is not a number.
Point3 rampColour(float s);

ClassDesc2* GetLightMeterDesc();
ClassDesc2* GetRendPlaneDesc();

}  // namespace LumoLightMeter
