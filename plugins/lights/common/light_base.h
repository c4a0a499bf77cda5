// What the suite's host lights share: the include/exclude list with its scripting functions
// and scene chunks, the parameter-layout version, the interface lookup, and the answers to the
// host's light queries that are the same for every light.
#pragma once

#include <host/ioapi.h>
#include <lumorender/render_light_interface.h>

namespace LumoUtils {

// Scripting's value type codes of the functions' results.
constexpr int kScriptUndefined = 44;
constexpr int kScriptInteger = 1;
constexpr int kScriptNodeTable = 2065;

// Scene chunks of a light object.
constexpr USHORT kLightNameTabChunk = 0x100;  // older scenes: excluded nodes by name
constexpr USHORT kLightExclListChunk = 0x200;
constexpr USHORT kLightParamVersionChunk = 0x300;

class LumoLightBase : public LumoRenderLightInterface, public PostLoadCallback {
  public:
    explicit LumoLightBase(ClassDesc& cd) : LumoRenderLightInterface(cd) {}

    // The list's scripting interface for its id, else the host's answer.
    BaseInterface* lightGetInterface(Interface_ID id);
    using LumoRenderLightInterface::GetInterface;
    BaseInterface* GetInterface(Interface_ID id) override { return lightGetInterface(id); }

    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;

    ExclList* GetExclList() override { return &exclList; }
    ExclList& GetExclusionList() override { return exclList; }
    void SetExclusionList(ExclList& list) override { exclList = list; }
    BOOL Include() override { return exclList.TestFlag(NT_INCLUDE); }

    // The queries every light of the suite answers alike: its colour and intensity live in
    // its own parameters, which the host does not read through these.
    int Type() override { return 2; }
    Color GetRGBColor(TimeValue, Interval* = nullptr) override { return {1, 1, 1}; }
    Point3 GetHSVColor(TimeValue, Interval&) override { return {1, 1, 1}; }
    float GetIntensity(TimeValue, Interval* = nullptr) override { return 1.0f; }
    float GetShadMult(TimeValue, Interval&) override { return 1.0f; }
    int GetShadow() override { return 1; }
    int GetOvershoot() override { return 1; }
    int GetShadowType() override { return 0xffff; }
    BOOL IsSpot() override { return FALSE; }
    BOOL IsDir() override { return TRUE; }
    int GetSpotShape() override { return 1; }

    // Files without the version chunk load as version 0.
    int paramVersion = 0;

  protected:
    FPStatus _dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override;
};

}  // namespace LumoUtils
