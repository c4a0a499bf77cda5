// The class descriptor of a render element of the suite: public, in no category, with every
// rollup open; the elements' descriptors differ only in their names, class id and class.
#pragma once

#include <host/class_id.h>
#include <host/classdesc.h>

#include "plugin_entry.h"

namespace LumoUtils {

template <class Element>
class RenderElementClassDesc : public ClassDesc2 {
  public:
    RenderElementClassDesc(const char* className, const char* internalName, Class_ID classId)
        : className_(className), internalName_(internalName), classId_(classId) {}

    int IsPublic() override { return 1; }
    Animatable* Create(BOOL) override { return new Element(); }
    const char* ClassName() override { return className_; }
    SClass_ID SuperClassID() override { return RENDER_ELEMENT_CLASS_ID; }
    Class_ID ClassID() override { return classId_; }
    const char* Category() override { return ""; }
    DWORD InitialRollupPageState() override { return 0x7fffffff; }
    const char* InternalName() override { return internalName_; }
    HINSTANCE HInstance() override { return hInstance; }

  private:
    const char* className_;
    const char* internalName_;
    Class_ID classId_;
};

}  // namespace LumoUtils
