// Interfaces by two-part id: outside plug-ins publish their object interfaces this way.
#include <gtest/gtest.h>

#include <host/classdesc.h>
#include <host/fpinterface.h>
#include <host/interface.h>
#include <host/natural_light.h>
#include <host/object.h>
#include <host/tone_operator.h>

namespace {

constexpr Interface_ID kProbeInterfaceID(0x06694463, 0x383448f4);

class ProbeInterface : public BaseInterface {
  public:
    Interface_ID GetID() override { return kProbeInterfaceID; }
};

// Owns its interface as a member, so the pointer it hands out is valid as long as the object
// lives.
class ProbeObject : public GeomObject {
  public:
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    using GeomObject::GetInterface;
    // Ids other than the probe's go on to the base class. Declaring this overload would hide the
    // numeric one from callers holding a ProbeObject, hence the using-declaration above.
    BaseInterface* GetInterface(Interface_ID id) override {
        return id == kProbeInterfaceID ? &probe : GeomObject::GetInterface(id);
    }
    ProbeInterface probe;
};

class ProbeDesc : public FPInterfaceDesc {
  public:
    ProbeDesc() : FPInterfaceDesc(Interface_ID(1, 2), "probe", 0, nullptr, 0, {}) {}
};

// Has no GetID of its own, so the id a caller sees has to come from the descriptor.
class ProbeFP : public FPMixinInterface {
  public:
    FPInterfaceDesc* GetDesc() override { return &desc; }
    ProbeDesc desc;

  protected:
    // The probe publishes no functions, so any function id gets the same refusal.
    FPStatus _dispatch_fn(FunctionID, TimeValue, FPValue&, FPParams*) override {
        return FPS_NO_SUCH_FUNCTION;
    }
};

// The queries go through an Animatable pointer, as a caller that does not know the concrete class
// would make them.
TEST(InterfaceID, AnObjectAnswersItsOwnIdsAndNothingElse) {
    ProbeObject object;
    Animatable* a = &object;
    EXPECT_EQ(a->GetInterface(kProbeInterfaceID), &object.probe);
    EXPECT_EQ(a->GetInterface(kProbeInterfaceID)->GetID(), kProbeInterfaceID);
    // The first half matches the probe's id and the second does not, so comparing just one half
    // would fail here.
    EXPECT_EQ(a->GetInterface(Interface_ID(0x06694463, 0)), nullptr);
    // The numeric ids are a separate space.
    EXPECT_EQ(a->GetInterface(ULONG(0x06694463)), nullptr);
}

TEST(InterfaceID, PublishedInterfacesAreBaseInterfacesNamedByTheirDescriptor) {
    ProbeFP fp;
    BaseInterface* base = &fp;
    EXPECT_EQ(base->GetID(), Interface_ID(1, 2));
}

// The operator lives on the stack, so the core has to let go of it before the test ends. Clearing
// it also shows the fallback: the scale goes from the operator's 3000 back to 1500.
TEST(InterfaceID, TheCoreAnswersTheExposureInterfaceWithTheScenesOperator) {
    auto* core = static_cast<ToneOperatorInterface*>(GetCOREInterface(TONE_OPERATOR_INTERFACE));
    ASSERT_EQ(core, GetToneOperatorInterface());
    ToneOperator op(3000);
    core->SetToneOperator(&op);
    EXPECT_EQ(host::physicalScale(0), 3000.0f);
    core->SetToneOperator(nullptr);
    EXPECT_EQ(host::physicalScale(0), 1500.0f);
}

// A light class that says it is a sun, as the daylight system asks its descriptor.
class SunClassDesc : public ClassDesc2 {
  public:
    int IsPublic() override { return 0; }
    Animatable* Create(BOOL) override { return nullptr; }
    const char* ClassName() override { return "ProbeSun"; }
    SClass_ID SuperClassID() override { return LIGHT_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(7, 8); }
    const char* Category() override { return ""; }
    BaseInterface* GetInterface(Interface_ID id) override {
        return id == NATURAL_LIGHT_CLASS_INTERFACE_ID ? &natural : ClassDesc::GetInterface(id);
    }
    // The two flags are the sun and sky answers, in that order: the calls below expect TRUE for
    // kIsSun and FALSE for kIsSky.
    NaturalLightClassBaseImp natural{this, true, false};
};

// Checks the whole path from a descriptor to its answers: lookup by id, the cast to the typed
// interface, the link back to the class, then calls by function id.
TEST(InterfaceIDs, ClassDescriptorsPublishTheirNaturalLightKind) {
    SunClassDesc sun;
    ClassDesc& cd = sun;
    EXPECT_EQ(cd.GetInterface(Interface_ID(1, 2)), nullptr);
    auto* kind =
        dynamic_cast<NaturalLightClass*>(cd.GetInterface(NATURAL_LIGHT_CLASS_INTERFACE_ID));
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->GetID(), NATURAL_LIGHT_CLASS_INTERFACE_ID);
    EXPECT_STREQ(kind->GetDesc()->internal_name, "NaturalLightClass");
    EXPECT_EQ(kind->GetDesc()->cd, &sun);
    const struct {
        FunctionID fid;
        int result;
    } calls[] = {{NaturalLightClass::kIsSun, TRUE}, {NaturalLightClass::kIsSky, FALSE}};
    for (const auto& c : calls) {
        // A fresh value for each call, so a result left over from the previous one cannot pass the
        // check.
        FPValue v;
        EXPECT_EQ(kind->Invoke(c.fid, 0, v), FPS_OK);
        EXPECT_EQ(v.type, TYPE_BOOL);
        EXPECT_EQ(v.i, c.result);
    }
    EXPECT_STREQ(NaturalLightClassBaseImp::FunctionName(0), "isSun");
    EXPECT_STREQ(NaturalLightClassBaseImp::FunctionName(1), "isSky");
    FPValue v;
    // An id that names no function must come back as an error and not as a false answer.
    EXPECT_EQ(kind->Invoke(5, 0, v), FPS_NO_SUCH_FUNCTION);
}

}  // namespace
