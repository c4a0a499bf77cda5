// A small framework for simple parametric helpers: a SimpleObject2 whose class descriptor,
// creation style and rollout come from the concrete component, with two parameter
// accessors, a creation mouse callback and a default rollout procedure.
#pragma once

#include <host/classdesc.h>
#include <host/iparamm2.h>
#include <host/mouse_create.h>
#include <host/simpobj.h>

#include <vector>

class ClassDesc2;
class INodeTab;

namespace LumoLightMeter {

// Creation styles (low byte of GetCreationStyle) and the flag that puts the dragged sizes
// into the block instead of scaling the creation matrix.
constexpr unsigned kStyleClick = 0, kStyleIconSize = 1, kStyleRectangle = 2, kStyleBox = 3;
constexpr unsigned kSizesIntoBlock = 0x8000;

class CBaseComponent : public SimpleObject2 {
  public:
    // The accessor of parameters that report their sets to the owner's OnParamSet.
    class NRC : public PBAccessor {
      public:
        void Set(PB2Value& v, ReferenceMaker* owner, ParamID id, int tabIndex,
                 TimeValue t) override;
        MSTR GetLocalName(ReferenceMaker*, ParamID, int) override { return ""; }
    };
    // Keeps the parameter `minId` at most `maxId` and `maxId` at least `minId`.
    class MinMaxConstrain : public PBAccessor {
      public:
        constexpr MinMaxConstrain(ParamID lo, ParamID hi) : minId(lo), maxId(hi) {}
        void Set(PB2Value& v, ReferenceMaker* owner, ParamID id, int tabIndex,
                 TimeValue t) override;
        ParamID minId, maxId;
    };
    class CMCB : public CreateMouseCallBack {
      public:
        explicit CMCB(CBaseComponent* owner) : owner_(owner) {}
        int proc(ViewExp* vpt, int msg, int point, int flags, IPoint2 m, Matrix3& mat) override;
        int clicks = 0;

      private:
        CBaseComponent* owner_;
    };
    class DefaultDlgProc : public ParamMap2UserDlgProc {
      public:
        explicit DefaultDlgProc(CBaseComponent* owner) : owner_(owner) {}
        INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam,
                        LPARAM lParam) override;
        void DeleteThis() override {}  // a member of its component

      private:
        CBaseComponent* owner_;
    };

    CBaseComponent() : dlgProc(this), createCB(this) {}

    virtual ClassDesc2* GetComponentClassDesc() { return nullptr; }
    virtual unsigned GetCreationStyle() { return 0; }
    virtual void OnCommand(int) {}
    virtual void OnDialogMessage(HWND, UINT, WPARAM, LPARAM) {}
    virtual void OnParamSet(ParamID, IParamBlock2*, PB2Value&, int, TimeValue) {}

    SClass_ID SuperClassID() override;
    Class_ID ClassID() override;
    void GetClassName(MSTR& name) override;
    void InitNodeName(MSTR& name) override;
    int IsRenderable() override { return 0; }
    int NumParamBlocks() override { return 1; }
    IParamBlock2* GetParamBlock(int) override { return pblock2; }
    IParamBlock2* GetParamBlockByID(BlockID) override { return pblock2; }
    CreateMouseCallBack* GetCreateMouseCallBack() override { return &createCB; }
    Interval ObjectValidity(TimeValue t) override { return Interval(t, t + 1); }
    void BeginEditParams(IObjParam* ip, ULONG flags, Animatable* prev) override;
    void EndEditParams(IObjParam* ip, ULONG flags, Animatable* next) override;
    void GetLocalBoundBox(TimeValue t, INode* node, ViewExp* vp, Box3& box) override;
    void GetWorldBoundBox(TimeValue t, INode* node, ViewExp* vp, Box3& box) override;
    ReferenceTarget* Clone(RemapDir& remap) override;
    void BuildMesh(TimeValue) override {}
    // The rollout title.
    virtual const char* GetObjectName() { return ""; }

    DefaultDlgProc dlgProc;
    CMCB createCB;
    IParamMap2* paramMap = nullptr;
};

// The grid of wsegs x lsegs points over width x length, centred on the origin, with map-1
// coordinates from corner to corner and every cell's diagonal hidden.
void buildGridMesh(Mesh& mesh, int wsegs, int lsegs, float width, float length);
// The ParamID of the parameter of that internal name in the component's block, or -1.
ParamID paramIdByName(CBaseComponent* component, const char* name);
// The first block of `target` that has the parameter, and its id; 0 when none has it.
int findParamByName(const char* name, Animatable* target, IParamBlock2*& block, ParamID& id);
// Every scene node, depth first from the root (included) or, with a filter, the nodes whose
// base object has the filter's class (first part 0x4567fca5: answers GetInterface(second)).
void collectSceneNodes(INodeTab& nodes, const Class_ID* filter = nullptr);

}  // namespace LumoLightMeter
