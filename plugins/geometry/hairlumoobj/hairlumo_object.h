// "Hair for Lumo": the renderer renders the host's own Hair and Fur through temporary helper
// nodes. Before a render one helper per hair-modifier record holds a HairLumoObject; its
// renderer side has the host write the scene's hair into a hair data file once a frame and asks
// the hair primitives library for the render instances that read it. After the render the
// helpers are deleted and the library freed.
#pragma once

#include <string>
#include <vector>

#include <host.h>
#include <lumorender/render_object.h>

constexpr Class_ID HAIRLUMO_OBJECT_CLASS_ID(0x5d9d41e5, 0x6fa326d7);

// The library's own string lookup: results in four rotating buffers, so that up to four can be
// used at once (a message and its caption); null without a module handle or for a missing id.
const char* GetString(int id);
extern HINSTANCE hInstance;

// The library's exports. The entry routine only keeps the module handle.
LUMO_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);
LUMO_EXPORT const char* LibDescription();
LUMO_EXPORT unsigned long LibVersion();
LUMO_EXPORT int LibNumberClasses();
LUMO_EXPORT ClassDesc* LibClassDesc(int i);
LUMO_EXPORT int CanAutoDefer();

namespace hairlumo {

// Set once this frame's hair data file was written; cleared at frame end.
extern bool exported;

// The hair data file: the host's plug-in folder and "lumohair.dra", made once a process; null
// when it does not fit the host's path length. Each call makes its missing folders.
const char* draPath();
// Makes the missing folders of a Windows path's folder part, from its second backslash on;
// stops at the first that can't be made (false).
bool makeFolders(const char* path);
// Has the host export its hair through its hair interface; a failure shows its message box.
bool exportHairDRA(const char* file, TimeValue t, int count);
// Points per exported strand: the hair effect's parameter 13, or 5 without it.
int exportCount(Interface* ip);

}  // namespace hairlumo

class HairLumoObject : public GeomObject, public LumoUtils::LumoRenderObject {
  public:
    HairLumoObject();
    ~HairLumoObject() override;

    void DeleteThis() override { delete this; }
    void GetClassName(MSTR& name) override { name = "HairLumoObject"; }
    Class_ID ClassID() override { return HAIRLUMO_OBJECT_CLASS_ID; }
    void InitNodeName(MSTR& name) override { name = "HairLumoObject"; }
    void* GetInterface(ULONG id) override;
    void ReleaseInterface(ULONG id, void* object) override;
    int NumRefs() override { return 1; }
    ReferenceTarget* GetReference(int i) override { return i == 0 ? hairNode : nullptr; }
    void SetReference(int i, ReferenceTarget* target) override;
    RefResult NotifyRefChanged(Interval, ReferenceTarget*, PartID&, RefMessage) override {
        return REF_STOP;
    }
    ReferenceTarget* Clone(RemapDir&) override { return new HairLumoObject; }
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    Interval ObjectValidity(TimeValue) override { return NEVER; }
    MSTR SubAnimName(int) override { return {}; }
    void GetWorldBoundBox(TimeValue, INode*, ViewExp*, Box3&) override;
    void GetLocalBoundBox(TimeValue, INode*, ViewExp*, Box3&) override;
    void GetDeformBBox(TimeValue, Box3&, Matrix3* = nullptr, BOOL = FALSE) override;

    // LumoRenderObject
    int init(const ObjectState& os, INode* node, LumoUtils::LumoCore* core) override;
    LumoUtils::LumoRenderInstance* newRenderInstance(INode* node, LumoUtils::LumoCore* core,
                                                     int renderID) override;
    void deleteRenderInstance(LumoUtils::LumoRenderInstance* instance) override;
    void renderBegin(TimeValue, LumoUtils::LumoCore*) override;
    void renderEnd(LumoUtils::LumoCore*) override;
    void frameBegin(TimeValue t, LumoUtils::LumoCore* core) override;
    void frameEnd(LumoUtils::LumoCore* core) override;

    int hairIndex = -1;
    bool flagA = false, flagB = false;
    Point3 pointA, pointB;
    INode* hairNode = nullptr;
    bool hasMtl = false;

  private:
    CRITICAL_SECTION lock_;
};

ClassDesc2* GetHairLumoObjectDesc();

// The helpers of the render in progress; a static object registers the notifications at load.
class HairLumoRenderNotify {
  public:
    HairLumoRenderNotify();
    ~HairLumoRenderNotify();
    static void PreRender(void* param, NotifyInfo* info);
    static void PostRender(void* param, NotifyInfo* info);
    const std::vector<INode*>& helpers() const { return nodes_; }

  private:
    std::vector<INode*> nodes_;
};

HairLumoRenderNotify& TheHairLumoRenderNotify();
