// The camera's class descriptor and the library's entry points.
#include <plugin_entry.h>

#include "camera_create.h"
#include "camera_dlgproc.h"
#include "lumo_camera.h"
#include "resource.h"

namespace {

// Describes the camera to the host. Create returns a new object on each call, while mouse creation
// is passed on to the camera_create functions.
class CameraClassDesc : public ClassDesc2 {
  public:
    int IsPublic() override { return 1; }
    Animatable* Create(BOOL = FALSE) override { return new LumoCamera; }
    const char* ClassName() override { return "LumoPhysicalCamera"; }
    const char* InternalName() override { return "LumoPhysicalCamera"; }
    SClass_ID SuperClassID() override { return CAMERA_CLASS_ID; }
    Class_ID ClassID() override { return LUMO_CAMERA_CLASS_ID; }
    const char* Category() override { return "Lumo"; }
    HINSTANCE HInstance() override { return hInstance; }
    int BeginCreate(Interface* ip) override { return beginCameraCreation(ip); }
    int EndCreate(Interface* ip) override { return endCameraCreation(ip); }
};

// Hands out the descriptor as its base type ClassDesc for the class list at the end.
ClassDesc* cameraDesc() {
    return GetLumoCameraDesc();
}

}  // namespace

ClassDesc2* GetLumoCameraDesc() {
    // Built at the first call and shared from then on, so the returned pointer stays good and
    // callers must not delete it.
    static CameraClassDesc desc;
    return &desc;
}

void LumoCamera::BeginEditParams(IObjParam* ip, ULONG flags, Animatable* prev) {
    // There is one dialog procedure for all cameras, so it must know this camera before the
    // descriptor begins the edit.
    LumoCameraDlgProc::instance().camera = this;
    GetLumoCameraDesc()->BeginEditParams(ip, this, flags, prev);
}

void LumoCamera::EndEditParams(IObjParam* ip, ULONG flags, Animatable* next) {
    // Ends the edit first, so the dialog procedure still has its camera while the panels close.
    GetLumoCameraDesc()->EndEditParams(ip, this, flags, next);
    LumoCameraDlgProc::instance().camera = nullptr;
}

CreateMouseCallBack* LumoCamera::GetCreateMouseCallBack() {
    return cameraCreateCallback(this);
}

ParamMap2UserDlgProc* lumoCameraDlgProc() {
    return &LumoCameraDlgProc::instance();
}

LUMO_PLUGIN_CLASSES(cameraDesc)

LUMO_EXPORT const char* LibDescription() {
    return "Lumo SDK LumoPhysicalCamera example";
}
