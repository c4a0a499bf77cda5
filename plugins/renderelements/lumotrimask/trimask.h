// The three-channel matte element: each of red, green and blue says whether the sample's
// object belongs to that component's selection (an id test or an include/exclude node list),
// weighted by the hit's opacity in that component. Scripts reach the lists through the
// "LumoTriMask" interface.
#pragma once

#include <host/exclusion.h>
#include <host/fpinterface.h>

#include "lumo_render_element.h"
#include "table.h"

namespace LumoUtils {

constexpr Class_ID kTriMaskClassID(0x963a9436, 0x30d57a4a);
constexpr Interface_ID kTriMaskInterfaceID(0x21482d22, 0x2f863572);

enum TriMaskParam : ParamID {
    kRGbufIDOn = 24,
    kRGbufID = 25,
    kGGbufIDOn = 26,
    kGGbufID = 27,
    kBGbufIDOn = 28,
    kBGbufID = 29,
    kMatID = 30,
    kTriMaskAffectMatte = 32,
};

// Scene chunks of the three lists, and the list forms inside them.
constexpr USHORT kRedListChunk = 564, kGreenListChunk = 565, kBlueListChunk = 566;
constexpr USHORT kExclListChunk = 512, kNameTabChunk = 256;

struct ColorSelection {
    ExclList list;
    Table<int> renderIDs{100};
    int include = 0;
};

class TriMaskInterface : public LumoRenderElement, public FPMixinInterface {
  public:
    TriMaskInterface(ClassDesc2* cd, const char* title);
    using LumoRenderElement::GetInterface;
    FPMixinInterface* GetInterface(Interface_ID id) override;
    FPInterfaceDesc* GetDesc() override;

    ColorSelection sel[3];  // red, green, blue

  protected:
    FPStatus _dispatch_fn(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override;
};

class TriMask : public TriMaskInterface, public LumoIntersectionShader {
  public:
    TriMask();
    void registerChannel(RenderElementSet& renderer) override;
    void renderBegin() override;
    void shade(LumoContext& ctx) override;
    int getAlias() override { return kElementChannelAlias; }
    void colorMapValue(float*, void*, ColorMapper*, void*, double, void*) override {}
    const char* GetName() override { return "TriMaskElement"; }
    // Its own dialog: the generated rollout with the three list buttons, and "About".
    SFXParamDlg* CreateParamDialog(IRendParams* rendParams) override;
    ReferenceTarget* Clone(RemapDir& remap) override;
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;

    // The sample's value, before it is written.
    Color maskValue(const LumoContext& ctx) const;

    LumoIntersectionShader* next = nullptr;
    int affect_matte_objects = 1;
    int gbufID[3] = {1, 2, 3};
    int gbufIDOn[3] = {1, 1, 1};
    int MatID = 0;
};

ClassDesc2* GetTriMaskDesc();

}  // namespace LumoUtils
