// What the fur's tests share: the linked module's handle, scene objects to grow fur on, and
// a fresh scene per test.
#pragma once

#include <gtest/gtest.h>

#include <host.h>
#include <plugin_entry.h>

#include "lumofur.h"
#include "lumofur_classdesc.h"

// A geometric object that is not fur, as a sphere would be.
class TestSphere : public GeomObject {
  public:
    Class_ID ClassID() override { return Class_ID(0x11, 0); }
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    RefResult NotifyRefChanged(Interval, ReferenceTarget*, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }
};

class TestSphereDesc : public ClassDesc2 {
  public:
    int IsPublic() override { return 1; }
    Animatable* Create(BOOL) override { return new TestSphere; }
    const char* ClassName() override { return "TestSphere"; }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(0x11, 0); }
    const char* Category() override { return ""; }
    static TestSphereDesc* instance() {
        static TestSphereDesc desc;
        return &desc;
    }
};

// An object of another super class (a helper).
class TestHelper : public Object {
  public:
    SClass_ID SuperClassID() override { return HELPER_CLASS_ID; }
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    RefResult NotifyRefChanged(Interval, ReferenceTarget*, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }
};

class FurTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test program links the deliverable, so its resources are the main program's.
        DllMain(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr);
        host::ClassDirectory::instance().add(GetLumoFurDesc());
        host::ClassDirectory::instance().add(TestSphereDesc::instance());
        ip->ResetScene();
    }
    void TearDown() override { ip->ResetScene(); }

    LumoFur* newFur() { return static_cast<LumoFur*>(GetLumoFurDesc()->Create(FALSE)); }

    Interface* ip = GetCOREInterface();
};
