// Scripting through published interfaces: functions called by name with typed, range-checked
// arguments, properties, the class's interface list, and the headless exclusion-list dialog.
#include <gtest/gtest.h>

#include <host/classdesc.h>
#include <host/exclusion.h>
#include <host/fpinterface.h>
#include <host/interface.h>
#include <host/texmap.h>

namespace {

constexpr Interface_ID kProbeID(0x11, 0x22);

// Gives the probe's descriptor a class to belong to. Create returns null because the tests build
// their probes directly on the stack.
class ProbeClassDesc : public ClassDesc2 {
  public:
    int IsPublic() override { return 0; }
    Animatable* Create(BOOL) override { return nullptr; }
    const char* ClassName() override { return "Probe"; }
    SClass_ID SuperClassID() override { return TEXMAP_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(0x3131, 0x4242); }
    const char* Category() override { return ""; }
};
ProbeClassDesc probeClass;

// Ids shared by the descriptor and the dispatch below; f_count serves as both getter and setter.
enum { f_count, f_scale, f_add, f_any, f_nodes };

// One entry for each rule under test: a shared property id, a float range, an int range, unchecked
// variable arguments and a node table. Building it publishes it, which is how CallFunction finds
// it from a Probe.
FPInterfaceDesc probeFP(kProbeID, "probe", 0, &probeClass, FP_MIXIN,
                        {{"count", f_count, f_count, TYPE_INT}},
                        {{f_scale, "scale", TYPE_FLOAT, 0, {{"by", TYPE_FLOAT, true, 0.5, 4.0}}},
                         {f_add, "add", TYPE_VOID, 0, {{"n", TYPE_INT, true, 0, 255}}},
                         {f_any, "any", TYPE_INT, FP_VAR_ARGS, {}},
                         {f_nodes, "nodes", TYPE_INT, 0, {{"list", TYPE_INODE_TAB}}}});

// An object of the class that records what its dispatch was asked.
class Probe : public Texmap, public FPMixinInterface {
  public:
    // Must equal the class id of the descriptor's class, or the search by object passes the
    // probe's interface over.
    Class_ID ClassID() override { return probeClass.ClassID(); }
    AColor EvalColor(ShadeContext&) override { return {}; }
    using Texmap::GetInterface;
    // The cast picks the interface base inside the object, as a Probe has several bases. Ids other
    // than the probe's go on to Texmap, and the using declaration keeps its other overloads
    // visible.
    BaseInterface* GetInterface(Interface_ID id) override {
        return id == kProbeID ? static_cast<FPMixinInterface*>(this) : Texmap::GetInterface(id);
    }
    FPInterfaceDesc* GetDesc() override { return &probeFP; }

    int count = 3;
    float value = 1;
    int calls = 0;
    int lastArgs = -1;

  protected:
    FPStatus _dispatch_fn(FunctionID fid, TimeValue, FPValue& result, FPParams* p) override {
        // Counted before the switch, so any call that gets past the checks shows up, even one with
        // an unknown id.
        ++calls;
        // -1 marks a call without an argument block, as opposed to an empty block, which gives 0.
        lastArgs = p ? p->Count() : -1;
        switch (fid) {
            // Answers with the count whether it is called to read or to write, so the property
            // test judges a write by its status alone.
            case f_count:
                result = FPValue::Int(count);
                return FPS_OK;
            case f_scale:
                // No null or count test is needed, because Invoke has already refused a call
                // without exactly one fitting argument. An int has to be converted here, since the
                // check accepts it but leaves its type alone.
                value *= p->params[0].type == TYPE_FLOAT ? p->params[0].f : float(p->params[0].i);
                result = FPValue::Float(value);
                return FPS_OK;
            case f_add:
                count += p->params[0].i;
                return FPS_OK;
            case f_any:
            case f_nodes:
                result = FPValue::Int(lastArgs);
                return FPS_OK;
        }
        return FPS_NO_SUCH_FUNCTION;
    }
};

// Runs every row against one probe, so the effects of accepted calls add up and a refused call
// that got through would show in the totals.
TEST(FunctionPublishing, FunctionsAreCalledByNameWithArgumentsOfTheirTypeAndRange) {
    Probe probe;
    FPValue r;
    struct Case {
        const char* name;
        std::vector<FPValue> args;
        FPStatus status;
    } cases[] = {
        {"scale", {FPValue::Float(2.0f)}, FPS_OK},
        {"scale", {FPValue::Int(2)}, FPS_OK},  // a whole number where a float is declared
        {"scale", {FPValue::Float(0.25f)}, FPS_FAIL},
        {"scale", {FPValue::Float(4.5f)}, FPS_FAIL},
        {"scale", {}, FPS_FAIL},
        {"scale", {FPValue::Float(1.0f), FPValue::Float(1.0f)}, FPS_FAIL},
        {"add", {FPValue::Int(255)}, FPS_OK},
        {"add", {FPValue::Int(256)}, FPS_FAIL},
        {"add", {FPValue::Int(-1)}, FPS_FAIL},
        {"add", {FPValue::Float(1.0f)}, FPS_FAIL},  // no float where an int is declared
        {"nodes", {FPValue::NodeTab(nullptr)}, FPS_FAIL},
        {"nodes", {FPValue::NodeTab(std::make_shared<INodeTab>())}, FPS_OK},
        {"missing", {}, FPS_NO_SUCH_FUNCTION},
    };
    int dispatched = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(host::CallFunction(&probe, c.name, r, c.args), c.status);
        // Only rows expected to succeed should reach the object: two scales, one add and one node
        // table make four calls. The missing name already stops in CallFunction.
        dispatched += c.status == FPS_OK;
    }
    EXPECT_EQ(probe.calls, dispatched) << "refused calls never reach the object";
    // Starting from 1, the float 2 and then the int 2 each double the value, giving 4.
    EXPECT_FLOAT_EQ(probe.value, 4.0f);
    EXPECT_EQ(probe.count, 3 + 255);
}

TEST(FunctionPublishing, VariableArgumentsReachTheDispatchUnchecked) {
    Probe probe;
    FPValue r;
    // CallFunction passes an argument block even when it is empty, so the dispatch reports 0 and
    // not -1.
    EXPECT_EQ(host::CallFunction(&probe, "any", r), FPS_OK);
    EXPECT_EQ(r.i, 0);
    EXPECT_EQ(host::CallFunction(&probe, "any", r,
                                 {FPValue::Float(1.5f), FPValue::Int(2), FPValue::Bool(true)}),
              FPS_OK);
    EXPECT_EQ(r.i, 3);
}

// Reading sends no arguments and writing sends one, which is how Invoke tells them apart under a
// single id. The float is refused because a property value must match its declared type exactly.
TEST(FunctionPublishing, APropertyWhoseGetterAndSetterShareAnIdIsReadWithoutArguments) {
    Probe probe;
    FPValue r;
    EXPECT_EQ(host::GetProperty(&probe, "count", r), FPS_OK);
    EXPECT_EQ(r.i, 3);
    EXPECT_EQ(host::SetProperty(&probe, "count", FPValue::Float(1.0f)), FPS_FAIL);
    EXPECT_EQ(host::SetProperty(&probe, "count", FPValue::Int(1)), FPS_OK);
}

// Publishing the descriptor does not by itself add it to the class, hence the 0 at the start. The
// class object is shared by the whole program and keeps the entry afterwards, so this count needs
// a class no other test has added to.
TEST(FunctionPublishing, AClassListsEachInterfaceItAddsOnce) {
    EXPECT_EQ(probeClass.NumInterfaces(), 0);
    probeClass.AddInterface(&probeFP);
    probeClass.AddInterface(&probeFP);
    probeClass.AddInterface(nullptr);
    // Adding the same descriptor twice keeps one entry and adding null keeps none. An index past
    // the end gives null.
    ASSERT_EQ(probeClass.NumInterfaces(), 1);
    EXPECT_EQ(probeClass.GetInterfaceAt(0), &probeFP);
    EXPECT_EQ(probeClass.GetInterfaceAt(1), nullptr);
}

TEST(ExclusionListDialog, HeadlessItIsCancelledUnlessAnAnswerIsSet) {
    Interface* ip = GetCOREInterface();
    INode* a = ip->CreateObjectNode(nullptr);
    ExclList list;
    list.Append(a);
    EXPECT_EQ(ip->DoExclusionListDialog(&list, FALSE), FALSE);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(ip->DoExclusionListDialog(nullptr), FALSE);

    // -1 is neither TRUE nor FALSE, so the later check also proves that the callback ran.
    BOOL shadowsAsked = -1;
    host::SetExclusionListDialogAnswer([&](ExclList& l, BOOL doShadows) {
        shadowsAsked = doShadows;
        l.SetSize(0);
        l.SetFlag(NT_INCLUDE);
        return TRUE;
    });
    EXPECT_EQ(ip->DoExclusionListDialog(&list, FALSE), TRUE);
    EXPECT_EQ(shadowsAsked, FALSE);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.TestFlag(NT_INCLUDE));

    // A user who edits and then cancels leaves the list as it was.
    host::SetExclusionListDialogAnswer([&](ExclList& l, BOOL) {
        l.Append(a);
        l.SetFlag(NT_INCLUDE, FALSE);
        return FALSE;
    });
    // The callback added a node and cleared the flag before cancelling, so both must come back
    // from the saved copy: no nodes, flag set.
    EXPECT_EQ(ip->DoExclusionListDialog(&list), FALSE);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.TestFlag(NT_INCLUDE));
    // The callback captures locals by reference and is stored globally, so it has to be removed
    // before they go out of scope.
    host::SetExclusionListDialogAnswer(nullptr);
    ip->DeleteNode(a);
}

}  // namespace
