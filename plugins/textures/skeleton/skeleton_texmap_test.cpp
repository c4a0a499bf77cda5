/*
 * Exercises the skeleton texture base class through a minimal texture of two parameters, gain and
 * count, that records how often it re-reads its parameter block. Namespace-scope objects set up a
 * descriptor, control IDs and a parameter block description before a test runs; each texture test
 * then creates fresh maps through that descriptor. The tests follow a map through cached
 * evaluation, saving and loading, cloning, resetting and its parameter dialog, and also check the
 * descriptor's own answers. The descriptor, the block description and the ID counter are shared by
 * the tests, so only the maps hold per-test state.
 */
#include "skeleton_texmap.h"

#include <gtest/gtest.h>
#include <host/imtl_params.h>
#include <host/imtlrender_compat.h>

#include <memory>

#include "control_ids.h"
#include "skel_tex_param_dlg.h"

namespace {

using LumoUtils::SkeletonClassDesc;

enum { kGain = 0, kCount = 1 };

// A small texture on the skeleton: a grey of `gain`, counting how often it reads its block.
class CountingMap : public LumoUtils::SkeletonTexture {
  public:
    explicit CountingMap(SkeletonClassDesc* desc) : SkeletonTexture(desc) {}

    // Refills gain and count only when t lies outside the cached interval. The cache starts again
    // at FOREVER because each GetValue can only narrow it, so it ends as the span over which both
    // values hold. The caller's interval is narrowed even when nothing is read, otherwise a cached
    // call would claim too long a validity.
    void Update(TimeValue t, Interval& valid) override {
        if (!ivalid.InInterval(t)) {
            ivalid = FOREVER;
            pblock->GetValue(kGain, t, gain, ivalid);
            pblock->GetValue(kCount, t, count, ivalid);
            ++reads;
        }
        valid &= ivalid;
    }
    // Uses the gain last stored by Update and reads nothing itself, so the map must be updated
    // first. A gain of 0.25 gives channels 0.25, 0.5 and 0.75, whose mean is 0.5.
    AColor EvalColor(ShadeContext& sc) override {
        noteGBufferID(sc);
        return AColor(gain, gain * 2, gain * 3, 1);
    }

    float gain = 0;
    int count = 0;
    int reads = 0;
};

// Declared ahead because the two functions need each other: createCounting passes the descriptor
// to the new map, and the descriptor stores the address of createCounting.
SkeletonClassDesc* countingDesc();
Animatable* createCounting() {
    return new CountingMap(countingDesc());
}
SkeletonClassDesc* countingDesc() {
    // Being a function-local static, the descriptor is built on first use, so countingParams can
    // ask for it during start-up whatever the order of definitions.
    static SkeletonClassDesc desc({"CountingMap", "CountingMap", "", TEXMAP_CLASS_ID,
                                   Class_ID(0x1234, 0x5678), 105, 106, &createCounting});
    return &desc;
}

// Constant initialisation makes the counter ready before the take() calls below run as dynamic
// initialisers. Those in turn must stand above countingParams, which uses their results.
constinit LumoUtils::ControlIdCounter controlIds;
const int kGainIds = controlIds.take(2);
const int kCountIds = controlIds.take(2);

// Each parameter owns two consecutive control IDs, the edit field first and its spinner second;
// for count these are 102 and 103.
ParamBlockDesc2 countingParams(0, "CountingMap Parameters", 0, countingDesc(),
                               P_AUTO_CONSTRUCT | P_AUTO_UI, 0,
                               {Param(kGain, "gain", TYPE_FLOAT, P_ANIMATABLE, 0)
                                    .def(0.25)
                                    .range(0, 10)
                                    .spinner(EDITTYPE_FLOAT, kGainIds, kGainIds + 1, 0.1f),
                                Param(kCount, "count", TYPE_INT, 0, 0)
                                    .def(3)
                                    .range(0, 100)
                                    .spinner(EDITTYPE_INT, kCountIds, kCountIds + 1, 1.0f)});

// Maps are released through the host's DeleteMe rather than plain delete, so MapPtr needs its own
// deleter.
struct Deleter {
    void operator()(ReferenceTarget* r) const { r->DeleteMe(); }
};
using MapPtr = std::unique_ptr<CountingMap, Deleter>;

MapPtr newMap() {
    return MapPtr(static_cast<CountingMap*>(countingDesc()->Create()));
}

std::vector<std::uint8_t> saved(ReferenceMaker& object) {
    ISave save;
    // EXPECT is used since gtest's ASSERT macros return without a value and so cannot stand in a
    // function that returns one.
    EXPECT_EQ(object.Save(&save), IO_OK);
    return save.Bytes();
}

// Writes the chunk with a separate ISave, which produces its header, then splices the finished
// bytes onto the end of the stream.
void appendChunk(std::vector<std::uint8_t>& bytes, USHORT id,
                 const std::vector<std::uint8_t>& data) {
    ISave s;
    s.BeginChunk(id);
    ULONG n;
    s.Write(data.data(), ULONG(data.size()), &n);
    s.EndChunk();
    bytes.insert(bytes.end(), s.Bytes().begin(), s.Bytes().end());
}

TEST(SkeletonTexmap, IdentityBlockAndSubMapInterface) {
    MapPtr map = newMap();
    MSTR name;
    map->GetClassName(name);
    EXPECT_EQ(name, "CountingMap");
    EXPECT_EQ(map->SuperClassID(), TEXMAP_CLASS_ID);
    EXPECT_EQ(map->ClassID(), Class_ID(0x1234, 0x5678));
    ASSERT_NE(map->GetParamBlock(0), nullptr);
    EXPECT_EQ(map->NumRefs(), 1);
    // Indices beyond the single slot still yield the block, so a caller has to bound its loop by
    // NumRefs and not wait for null.
    EXPECT_EQ(map->GetReference(7), map->GetParamBlock(0));
    EXPECT_EQ(map->SubAnim(3), map->GetParamBlock(0));
    EXPECT_EQ(map->SubAnimName(0), "CountingMap Parameters");
    EXPECT_EQ(map->GetParamBlockByID(0), map->GetParamBlock(0));
    EXPECT_EQ(map->GetParamBlockByID(1), nullptr);

    auto* sub = static_cast<ISubMap*>(map->GetInterface(I_SUBMAP));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->GetRefTarget(), map.get());
    EXPECT_EQ(sub->NumSubTexmaps(), 0);
    EXPECT_EQ(map->GetInterface(0x4242), nullptr);
}

TEST(SkeletonTexmap, ValidityIsCachedUntilTheBlockChanges) {
    MapPtr map = newMap();
    EXPECT_TRUE(map->validity().Empty());
    EXPECT_EQ(map->Validity(0), FOREVER);
    EXPECT_EQ(map->reads, 1);
    EXPECT_FLOAT_EQ(map->gain, 0.25f);
    EXPECT_EQ(map->Validity(80), FOREVER);
    EXPECT_EQ(map->reads, 1) << "a current cache is not read again";

    // Setting a value on the block is enough to empty the map's cache; the map itself is not
    // called here.
    map->GetParamBlock(0)->SetValue(kCount, 0, 7);
    EXPECT_TRUE(map->validity().Empty());
    map->Validity(0);
    EXPECT_EQ(map->reads, 2);
    EXPECT_EQ(map->count, 7);

    // An animated value narrows the cache to the instant, so another time reads again.
    GetCOREInterface()->SetAnimateButtonState(TRUE);
    // The animate state belongs to the global interface, so it is on only for this one call and
    // cannot turn later SetValue calls into keys.
    map->GetParamBlock(0)->SetValue(kGain, 160, 1.0f);
    GetCOREInterface()->SetAnimateButtonState(FALSE);
    Interval at80 = map->Validity(80);
    EXPECT_TRUE(at80.InInterval(80));
    EXPECT_FALSE(at80.InInterval(0));
    EXPECT_EQ(map->reads, 3);
    map->Validity(0);
    EXPECT_EQ(map->reads, 4);

    Interval valid = FOREVER;
    // Time 0 is already cached, so the count stays at 4, and FOREVER narrowed by the cache equals
    // the cache itself.
    map->Update(0, valid);
    EXPECT_EQ(map->reads, 4);
    EXPECT_EQ(valid, map->validity());
}

TEST(SkeletonTexmap, EvalMonoIsTheMeanAndCarriesTheGBufferId) {
    MapPtr map = newMap();
    // Loads gain from the block; without this call it would still be 0 and the mean would be 0
    // too.
    map->Validity(0);
    ShadeContext sc;
    EXPECT_FLOAT_EQ(map->EvalMono(sc), 0.5f);
    EXPECT_EQ(sc.out.gbufId, 0);
    map->SetGBufID(9);
    map->EvalNormalPerturb(sc);
    EXPECT_EQ(sc.out.gbufId, 9);
    EXPECT_EQ(map->EvalNormalPerturb(sc), Point3(0, 0, 0));
}

TEST(SkeletonTexmap, SavesTheHostDataInChunk4000AndLoadsItBack) {
    MapPtr map = newMap();
    map->SetName("wood grain");
    map->SetGBufID(4);
    std::vector<std::uint8_t> bytes = saved(*map);
    ASSERT_GE(bytes.size(), 6u);
    // The chunk ID is stored low byte first, so 0x4000 appears as the bytes 0x00, 0x40.
    EXPECT_EQ(bytes[0] | (bytes[1] << 8), 0x4000);

    // Foreign chunks before and after the skeleton's are skipped.
    std::vector<std::uint8_t> file;
    appendChunk(file, 0x3100, {1, 2, 3});
    file.insert(file.end(), bytes.begin(), bytes.end());
    appendChunk(file, 0x4005, {9});

    MapPtr loaded = newMap();
    ILoad load(file.data(), file.size());
    EXPECT_EQ(loaded->Load(&load), IO_OK);
    // Depth 0 shows that each chunk opened while loading was closed again, the foreign ones
    // included.
    EXPECT_EQ(load.Depth(), 0);
    EXPECT_EQ(loaded->GetName(), "wood grain");
}

TEST(SkeletonTexmap, CutOffDataIsAnErrorNotSuccess) {
    MapPtr map = newMap();
    // The long name keeps the saved data well above 8 bytes, so the cut positions below stay
    // inside the buffer.
    map->SetName("a name long enough to cut");
    std::vector<std::uint8_t> bytes = saved(*map);
    for (std::size_t cut : {std::size_t(3), std::size_t(8), bytes.size() - 4}) {
        std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
        MapPtr loaded = newMap();
        ILoad load(part.data(), part.size());
        EXPECT_NE(loaded->Load(&load), IO_OK) << "cut at " << cut;
    }
}

TEST(SkeletonTexmap, CloneHasItsOwnBlockAndAnEmptyCache) {
    MapPtr map = newMap();
    map->SetName("original");
    map->GetParamBlock(0)->SetValue(kCount, 0, 11);
    // Fills the source's cache first, so that an empty cache in the copy shows it was not carried
    // over.
    map->Validity(0);
    RemapDir remap;
    MapPtr copy(static_cast<CountingMap*>(map->Clone(remap)));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->GetParamBlock(0), map->GetParamBlock(0));
    EXPECT_EQ(copy->GetParamBlock(0)->GetInt(kCount), 11);
    EXPECT_EQ(copy->GetName(), "original");
    EXPECT_TRUE(copy->validity().Empty());
    copy->GetParamBlock(0)->SetValue(kCount, 0, 2);
    EXPECT_EQ(map->GetParamBlock(0)->GetInt(kCount), 11);
}

TEST(SkeletonTexmap, ResetRestoresDefaults) {
    MapPtr map = newMap();
    map->GetParamBlock(0)->SetValue(kCount, 0, 50);
    map->Validity(0);
    map->Reset();
    EXPECT_TRUE(map->validity().Empty());
    EXPECT_EQ(map->GetParamBlock(0)->GetInt(kCount), 3);
}

TEST(SkeletonClassDesc, AnswersForTheClassAndOnlyTheLumoRenderer) {
    SkeletonClassDesc* cd = countingDesc();
    EXPECT_EQ(cd->IsPublic(), 1);
    EXPECT_STREQ(cd->ClassName(), "CountingMap");
    EXPECT_STREQ(cd->Category(), "");
    EXPECT_EQ(cd->InitialRollupPageState(), 0x7fffffffu);
    EXPECT_EQ(GetMtlRenderCompatibility(cd), cd);

    struct Renderer : ClassDesc {
        explicit Renderer(Class_ID id) : id(id) {}
        int IsPublic() override { return 1; }
        Animatable* Create(BOOL) override { return nullptr; }
        const char* ClassName() override { return "r"; }
        SClass_ID SuperClassID() override { return RENDERER_CLASS_ID; }
        Class_ID ClassID() override { return id; }
        const char* Category() override { return ""; }
        Class_ID id;
    };
    Renderer lumo(Class_ID(0x73bab286, 0x77f8fd0c)), scanline(Class_ID(1, 0));
    EXPECT_TRUE(cd->IsCompatibleWithRenderer(lumo));
    EXPECT_FALSE(cd->IsCompatibleWithRenderer(scanline));
}

// Two take(2) calls reserve 100 to 101 and 102 to 103, leaving 104 next. Another reservation
// placed before them would shift these numbers.
TEST(SkeletonParamDlg, ControlIdsCountFrom100) {
    EXPECT_EQ(kGainIds, 100);
    EXPECT_EQ(kCountIds, 102);
    EXPECT_EQ(controlIds.next(), 104);
}

TEST(SkeletonParamDlg, OpensOneGeneratedRolloutBoundToTheBlock) {
    MapPtr map = newMap();
    IMtlParams editor;
    int windowsBefore = win::liveWindowCount();
    ParamDlg* dlg = map->CreateParamDlg(nullptr, &editor);
    ASSERT_NE(dlg, nullptr);
    ASSERT_EQ(editor.RollupPages().size(), 1u);
    EXPECT_EQ(editor.RollupPages()[0].title, "CountingMap Parameters");
    EXPECT_EQ(editor.RollupPages()[0].category, 4000);
    EXPECT_EQ(dlg->GetThing(), map.get());
    EXPECT_EQ(dlg->ClassID(), map->ClassID());

    HWND page = editor.RollupPages()[0].window;
    HWND countEdit = GetDlgItem(page, kCountIds);
    ASSERT_NE(countEdit, nullptr);
    EXPECT_STREQ(win::windowText(countEdit), "3");
    // A value set on the block shows in the rollout.
    map->GetParamBlock(0)->SetValue(kCount, 0, 42);
    EXPECT_STREQ(win::windowText(countEdit), "42");

    // Switching the dialog to another object shows that object's block.
    MapPtr other = newMap();
    other->GetParamBlock(0)->SetValue(kCount, 0, 8);
    // The same edit window is read afterwards, so the switch has to rebind the existing page
    // instead of building a new one.
    dlg->SetThing(other.get());
    EXPECT_STREQ(win::windowText(countEdit), "8");

    // The dialog is closed while both maps are still alive, and closing it must remove the page
    // and bring the window count back to its starting value.
    dlg->DeleteThis();
    EXPECT_TRUE(editor.RollupPages().empty());
    EXPECT_EQ(win::liveWindowCount(), windowsBefore);
}

}  // namespace
