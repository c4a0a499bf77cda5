// Interfaces by two-part id: outside plug-ins publish their object interfaces this way.
#include <gtest/gtest.h>

#include <host/fpinterface.h>
#include <host/object.h>

namespace {

constexpr Interface_ID kProbeInterfaceID(0x06694463, 0x383448f4);

class ProbeInterface : public BaseInterface {
  public:
    Interface_ID GetID() override { return kProbeInterfaceID; }
};

class ProbeObject : public GeomObject {
  public:
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    using GeomObject::GetInterface;
    BaseInterface* GetInterface(Interface_ID id) override {
        return id == kProbeInterfaceID ? &probe : GeomObject::GetInterface(id);
    }
    ProbeInterface probe;
};

class ProbeDesc : public FPInterfaceDesc {
  public:
    ProbeDesc() : FPInterfaceDesc(Interface_ID(1, 2), "probe", 0, nullptr, 0, {}) {}
};

class ProbeFP : public FPMixinInterface {
  public:
    FPInterfaceDesc* GetDesc() override { return &desc; }
    ProbeDesc desc;

  protected:
    FPStatus _dispatch_fn(FunctionID, TimeValue, FPValue&, FPParams*) override {
        return FPS_NO_SUCH_FUNCTION;
    }
};

TEST(InterfaceID, AnObjectAnswersItsOwnIdsAndNothingElse) {
    ProbeObject object;
    Animatable* a = &object;
    EXPECT_EQ(a->GetInterface(kProbeInterfaceID), &object.probe);
    EXPECT_EQ(a->GetInterface(kProbeInterfaceID)->GetID(), kProbeInterfaceID);
    EXPECT_EQ(a->GetInterface(Interface_ID(0x06694463, 0)), nullptr);
    // The numeric ids are a separate space.
    EXPECT_EQ(a->GetInterface(ULONG(0x06694463)), nullptr);
}

TEST(InterfaceID, PublishedInterfacesAreBaseInterfacesNamedByTheirDescriptor) {
    ProbeFP fp;
    BaseInterface* base = &fp;
    EXPECT_EQ(base->GetID(), Interface_ID(1, 2));
}

}  // namespace
