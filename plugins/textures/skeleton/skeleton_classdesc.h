// The class descriptor of a texture or material written on the skeleton: it creates, names and
// classifies the class, and tells the material browser that the class belongs to the Lumo
// renderer.
#pragma once

#include <host.h>
#include <host/imtlrender_compat.h>

namespace LumoUtils {

// The renderer's own Class_ID: classes on the skeleton are offered only while it is current.
constexpr Class_ID kLumoRendererClassID(0x73bab286, 0x77f8fd0c);

// What a deliverable tells the skeleton about one of its classes.
struct SkeletonClassInfo {
    const char* className;     // user-visible name, also the object's GetClassName
    const char* internalName;  // scripting name ("SkeletonTexmap" in some deliverables)
    const char* category;
    SClass_ID superClass;  // TEXMAP_CLASS_ID or MATERIAL_CLASS_ID
    Class_ID classID;
    int browserImage, browserMask;  // bitmap resource ids of the browser icons
    Animatable* (*create)();        // a new object of the class
};

class SkeletonClassDesc : public ClassDesc2, public IMtlRender_Compatibility_MtlBase {
  public:
    explicit SkeletonClassDesc(const SkeletonClassInfo& info);
    ~SkeletonClassDesc() override;
    SkeletonClassDesc(const SkeletonClassDesc&) = delete;
    SkeletonClassDesc& operator=(const SkeletonClassDesc&) = delete;

    int IsPublic() override { return 1; }
    Animatable* Create(BOOL loading = FALSE) override;
    const char* ClassName() override { return info_.className; }
    SClass_ID SuperClassID() override { return info_.superClass; }
    Class_ID ClassID() override { return info_.classID; }
    const char* Category() override { return info_.category; }
    DWORD InitialRollupPageState() override { return 0x7fffffff; }
    const char* InternalName() override { return info_.internalName; }
    HINSTANCE HInstance() override;

    bool IsCompatibleWithRenderer(ClassDesc& rendererDesc) override {
        return rendererDesc.ClassID() == kLumoRendererClassID;
    }

    const SkeletonClassInfo& info() const { return info_; }

  private:
    SkeletonClassInfo info_;
};

}  // namespace LumoUtils
