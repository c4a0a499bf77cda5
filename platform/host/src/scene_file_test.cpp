// Damaged scene files: each is refused with a reason and the scene that was open stays as it
// was, whatever part of the file was lost or rewritten.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "host.h"
#include "host/control.h"
#include "host/scene_file.h"

namespace {

// The object list is a top-level chunk with one chunk for each object inside it. An object's chunk
// holds its class, its data and its references as child chunks, and a node's data chunk in turn
// holds the transform and parent chunks below.
constexpr USHORT kObjectsChunk = 0x1100;
constexpr USHORT kClassChunk = 0x1111;
constexpr USHORT kDataChunk = 0x1112;
constexpr USHORT kRefsChunk = 0x1113;
constexpr USHORT kSceneChunk = 0x1200;
constexpr USHORT kNodeTransformChunk = 0x0210;
constexpr USHORT kNodeParentChunk = 0x0220;
// A header is a 2-byte id and a 4-byte length, and the length counts the header too: a chunk at
// offset 0 with length 18 has its data in bytes 6 to 17, and the next chunk starts at 18.
constexpr std::size_t kHeader = 6;

using Bytes = std::vector<std::uint8_t>;

// Holds offsets and no pointers, so a Chunk found in the intact file also fits a copy whose bytes
// were edited in place.
struct Chunk {
    USHORT id;
    std::size_t at, end;  // the header's offset; one past the chunk's last byte
    std::size_t data() const { return at + kHeader; }
};

// Copied by memcpy because chunk offsets need not be aligned for a 4-byte read. The caller must
// know that four bytes follow `at`.
std::uint32_t u32(const Bytes& b, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}
// Overwrites in place and so keeps the file's size and all chunk offsets. The value is signed
// because the tests write -1 and -2 as object ids.
void put32(Bytes& b, std::size_t at, std::int32_t v) {
    std::memcpy(&b[at], &v, 4);
}

// The chunks that lie one after the other in [from, to).
std::vector<Chunk> chunksIn(const Bytes& b, std::size_t from, std::size_t to) {
    std::vector<Chunk> out;
    // Stops when less than a header is left. The lengths are taken as they stand, so the bytes
    // must come from SaveScene or from a copy whose chunk lengths were not touched: a zero length
    // would never move `from` on.
    while (from + kHeader <= to) {
        auto id = static_cast<USHORT>(b[from] | (b[from + 1] << 8));
        std::size_t end = from + u32(b, from + 2);
        out.push_back({id, from, end});
        from = end;
    }
    return out;
}
// Looks only at the direct children of `parent`. A missing id fails the test but still returns the
// parent, so that the caller goes on with offsets inside the file.
Chunk child(const Bytes& b, const Chunk& parent, USHORT id) {
    for (const Chunk& c : chunksIn(b, parent.data(), parent.end))
        if (c.id == id)
            return c;
    ADD_FAILURE() << "no chunk " << id;
    return parent;
}

// Where the objects of a saved file are, by what they are.
struct Layout {
    std::vector<Chunk> objects;
    Chunk objectList{}, scene{};
    // The object index of the first object of super class `sclass` (of the block of a class
    // of super class `owner`, for blocks).
    int find(const Bytes& b, SClass_ID sclass, SClass_ID owner = 0) const {
        // The index found here is also the id by which the file's references name the object, so
        // tests can write it straight into a reference slot.
        for (std::size_t i = 0; i < objects.size(); ++i) {
            Chunk c = child(b, objects[i], kClassChunk);
            // The class chunk's data starts with the super class, and for a parameter block the
            // owner's super class is 12 bytes in. An `owner` of 0 skips the second test;
            // MATERIAL_CLASS_ID passes over the sphere's block and finds the material's.
            if (u32(b, c.data()) == sclass && (!owner || u32(b, c.data() + 12) == owner))
                return static_cast<int>(i);
        }
        ADD_FAILURE() << "no object of super class " << sclass;
        return 0;
    }
    // The ids follow a 4-byte field at the start of the references' data, so slot 0 is 4 bytes in
    // and slot 1 is 8 bytes in.
    std::size_t ref(const Bytes& b, int object, int slot) const {
        return child(b, objects[object], kRefsChunk).data() + 4 + 4 * slot;
    }
};

// Meant for an intact file, since it trusts the lengths it walks by. Top-level chunks with other
// ids are stepped over.
Layout layoutOf(const Bytes& b) {
    Layout l;
    for (const Chunk& top : chunksIn(b, 0, b.size())) {
        if (top.id == kObjectsChunk) {
            l.objectList = top;
            // File order must be kept, because an object's position in this list is its id.
            l.objects = chunksIn(b, top.data(), top.end);
        }
        if (top.id == kSceneChunk)
            l.scene = top;
    }
    return l;
}

// Taking out a top-level chunk leaves its neighbours readable, so the loader can say which one is
// absent. Taking out one object leaves the object list's length counting bytes that are gone,
// which is refused as damage.
Bytes without(const Bytes& b, const Chunk& c) {
    Bytes out(b.begin(), b.begin() + std::ptrdiff_t(c.at));
    out.insert(out.end(), b.begin() + std::ptrdiff_t(c.end), b.end());
    return out;  // the parents' lengths are left as they were: the remaining chunks overrun
}

// Each test gets the bytes of one scene, holding "ball" at time 3, while a different scene,
// holding "keep" at time 7, is open. Nothing checked after a refusal is the same in both, so a
// load that got partway would show.
class SceneFile : public ::testing::Test {
  protected:
    void SetUp() override {
        host::registerBuiltinClasses();
        ip()->ResetScene();
        // Must come before "keep" is made, because savedScene ends by resetting the scene.
        saved_ = savedScene();
        // What is open while the damaged files are tried.
        ClassDesc* box = host::ClassDirectory::instance().find("Box");
        INode* keep = ip()->CreateObjectNode(static_cast<Object*>(box->Create(FALSE)));
        keep->SetName("keep");
        ip()->SelectNode(keep);
        ip()->SetTime(7);
    }
    void TearDown() override { ip()->ResetScene(); }
    static Interface* ip() { return GetCOREInterface(); }

    // A ball with a material whose diffuse map is a checker, selected, at time 3.
    static Bytes savedScene() {
        auto& classes = host::ClassDirectory::instance();
        auto* mtl = static_cast<StdMat*>(classes.find("Standard")->Create(FALSE));
        mtl->SetSubTexmap(0, static_cast<Texmap*>(classes.find("Checker")->Create(FALSE)));
        INode* ball =
            ip()->CreateObjectNode(static_cast<Object*>(classes.find("Sphere")->Create(FALSE)));
        ball->SetName("ball");
        ball->SetMtl(mtl);
        ip()->SelectNode(ball);
        ip()->SetTime(3);
        // The bytes are taken before the reset, which empties the scene they were written from.
        Bytes bytes = host::SaveScene(ip());
        ip()->ResetScene();
        return bytes;
    }

    void expectRefusedAndSceneKept(const Bytes& bytes, const std::string& what,
                                   const std::string& reason = "") {
        // An empty `reason` leaves the message unchecked. The ASSERT below returns from this
        // helper only, so a caller's loop goes on to its next file.
        std::string error;
        EXPECT_FALSE(host::LoadScene(ip(), bytes.data(), bytes.size(), error)) << what;
        if (!reason.empty()) {
            EXPECT_NE(error.find(reason), std::string::npos) << what << ": " << error;
        }
        // One node named "keep" means that nothing was added or replaced; the selection and the
        // time are checked apart because a load sets them too.
        ASSERT_EQ(ip()->SceneNodes().size(), 1u) << what;
        EXPECT_NE(ip()->GetINodeByName("keep"), nullptr) << what;
        EXPECT_EQ(ip()->GetSelNodeCount(), 1) << what;
        EXPECT_EQ(ip()->GetTime(), 7) << what;
    }

    // Tests damage copies and leave this as it is, so one Layout of it serves for many cases.
    Bytes saved_;
};

// The control for the refusals: they prove something only if the same bytes load when left whole.
TEST_F(SceneFile, TheSavedSceneLoadsWhole) {
    std::string error;
    ASSERT_TRUE(host::LoadScene(ip(), saved_.data(), saved_.size(), error)) << error;
    INode* ball = ip()->GetINodeByName("ball");
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ip()->GetTime(), 3);
    EXPECT_EQ(ip()->GetSelNode(0), ball);
    ASSERT_NE(ball->GetMtl(), nullptr);
    EXPECT_NE(ball->GetMtl()->GetSubTexmap(0), nullptr);
}

TEST_F(SceneFile, AParametersControllerIsSavedWithItsBlock) {
    auto& classes = host::ClassDirectory::instance();
    ip()->ResetScene();
    INode* ball =
        ip()->CreateObjectNode(static_cast<Object*>(classes.find("Sphere")->Create(FALSE)));
    ball->SetName("ball");
    IParamBlock2* pb = ball->GetObjectRef()->GetParamBlock(0);
    const ParamID radius = pb->IndextoID(0);
    // The controller is assigned before the value is set, so that 12.5 lands in the controller and
    // has to be saved with it.
    ASSERT_TRUE(pb->SetControllerByID(radius, 0, CreateValueControl(CTRL_FLOAT_CLASS_ID)));
    pb->SetValue(radius, 0, 12.5f);
    Bytes bytes = host::SaveScene(ip());
    ip()->ResetScene();

    std::string error;
    ASSERT_TRUE(host::LoadScene(ip(), bytes.data(), bytes.size(), error)) << error;
    // The reset ended the old scene, so the node and its block must be fetched anew before they
    // are used.
    ball = ip()->GetINodeByName("ball");
    ASSERT_NE(ball, nullptr);
    pb = ball->GetObjectRef()->GetParamBlock(0);
    Control* c = pb->GetControllerByID(radius);
    ASSERT_NE(c, nullptr);
    // Starts at 0 so that a controller that lost its value can't pass by accident. 12.5 has an
    // exact float form, which is why plain equality will do.
    float v = 0;
    Interval valid = FOREVER;
    c->GetValue(0, &v, valid);
    EXPECT_EQ(v, 12.5f);
    EXPECT_EQ(pb->GetFloat(radius, 0), 12.5f);
}

TEST_F(SceneFile, TheEnvironmentMapAndItsSwitchAreSavedWithTheScene) {
    auto& classes = host::ClassDirectory::instance();
    ip()->ResetScene();
    ip()->CreateObjectNode(static_cast<Object*>(classes.find("Sphere")->Create(FALSE)));
    auto* sky = static_cast<Texmap*>(classes.find("Checker")->Create(FALSE));
    ip()->SetEnvironmentMap(sky);
    ip()->SetUseEnvironmentMap(TRUE);
    // The reset below frees the map.
    const Class_ID skyClass = sky->ClassID();
    Bytes bytes = host::SaveScene(ip());
    ip()->ResetScene();
    // Checked before the load, so that the map found afterwards can only have come from the file.
    EXPECT_EQ(ip()->GetEnvironmentMap(), nullptr);
    EXPECT_FALSE(ip()->GetUseEnvironmentMap());

    std::string error;
    ASSERT_TRUE(host::LoadScene(ip(), bytes.data(), bytes.size(), error)) << error;
    ASSERT_NE(ip()->GetEnvironmentMap(), nullptr);
    EXPECT_EQ(ip()->GetEnvironmentMap()->ClassID(), skyClass);
    EXPECT_TRUE(ip()->GetUseEnvironmentMap());

    // A scene without an environment loads without one, whatever was open.
    ASSERT_TRUE(host::LoadScene(ip(), saved_.data(), saved_.size(), error)) << error;
    EXPECT_EQ(ip()->GetEnvironmentMap(), nullptr);
    EXPECT_FALSE(ip()->GetUseEnvironmentMap());

    // The environment must name a map of the file.
    const Layout l = layoutOf(bytes);
    Bytes damaged = bytes;
    // In this file the id 8 bytes into the scene data is the environment's. In saved_, which has a
    // selected node, the same offset falls on the selection, so the offset has to be taken for the
    // right file. A node's id is in range but is no map.
    put32(damaged, l.scene.data() + 8, l.find(bytes, BASENODE_CLASS_ID));
    EXPECT_FALSE(host::LoadScene(ip(), damaged.data(), damaged.size(), error));
    EXPECT_NE(error.find("the environment"), std::string::npos) << error;
    // "ball" comes from saved_, loaded just above, and the sphere in `bytes` was never given that
    // name, so finding it shows that the refused load left the scene alone.
    EXPECT_NE(ip()->GetINodeByName("ball"), nullptr);
}

// The loop starts with an empty file and ends one byte short, since the full length loads. No
// reason is asked for because it depends on where the cut falls.
TEST_F(SceneFile, EveryCutIsRefused) {
    // Every length short of the whole, each chunk boundary among them.
    for (std::size_t n = 0; n < saved_.size(); ++n)
        expectRefusedAndSceneKept(Bytes(saved_.begin(), saved_.begin() + std::ptrdiff_t(n)),
                                  "cut at " + std::to_string(n));
}

TEST_F(SceneFile, DamagedFilesAreRefusedNamingWhatIsWrong) {
    // Found once in the intact file and used for every case; the edits keep the size, so these
    // offsets hold in the copies too.
    const Layout l = layoutOf(saved_);
    const Bytes& b = saved_;
    const int node = l.find(b, BASENODE_CLASS_ID);
    const int sphere = l.find(b, GEOMOBJECT_CLASS_ID);
    const int mtl = l.find(b, MATERIAL_CLASS_ID);
    const int mtlBlock = l.find(b, PARAMETER_BLOCK2_CLASS_ID, MATERIAL_CLASS_ID);
    const int map = l.find(b, TEXMAP_CLASS_ID);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // `damage` runs only when its case is tried and builds its own file, so no case sees another's
    // edit. `reason` need only be a part of the loader's message.
    struct Case {
        const char* what;
        std::function<Bytes()> damage;
        const char* reason;
    };
    // Turns an in-place edit into a function that returns a damaged copy. `f` is captured by value
    // because the returned lambda outlives this call, while `b` lives as long as the test.
    auto edit = [&](std::function<void(Bytes&)> f) {
        return [&b, f] {
            Bytes d = b;
            f(d);
            return d;
        };
    };
    const Case cases[] = {
        {"header alone", [&] { return Bytes(b.begin(), b.begin() + 18); }, "no object list"},
        {"no scene settings", [&] { return without(b, l.scene); }, "no scene settings"},
        {"no object list", [&] { return without(b, l.objectList); }, "no object list"},
        {"an object chunk lost", [&] { return without(b, l.objects[mtl]); }, "damaged"},
        {"lost parameter block", edit([&](Bytes& d) { put32(d, l.ref(d, sphere, 0), -1); }),
         "has lost its parameter block"},
        {"block of another class", edit([&](Bytes& d) { put32(d, l.ref(d, sphere, 0), mtlBlock); }),
         "not a block of this slot"},
        {"a block in a slot of another kind",
         edit([&](Bytes& d) { put32(d, l.ref(d, node, 1), mtlBlock); }), "not a block"},
        {"a material as the node's object",
         edit([&](Bytes& d) { put32(d, l.ref(d, node, 0), mtl); }), "does not take"},
        {"a map where the block belongs",
         edit([&](Bytes& d) { put32(d, l.ref(d, sphere, 0), map); }),
         "where the class keeps a parameter block"},
        {"an id past the objects", edit([&](Bytes& d) { put32(d, l.ref(d, node, 1), 999); }),
         "which the file does not hold"},
        {"an id below -1", edit([&](Bytes& d) { put32(d, l.ref(d, node, 1), -2); }),
         "which the file does not hold"},
        {"the material's block naming the material",
         edit([&](Bytes& d) { put32(d, l.ref(d, mtlBlock, 0), mtl); }), "would close a cycle"},
        {"the material naming itself", edit([&](Bytes& d) { put32(d, l.ref(d, mtl, 0), mtl); }),
         "would close a cycle"},
        {"a node its own parent", edit([&](Bytes& d) {
             Chunk data = child(d, l.objects[node], kDataChunk);
             // The parent chunk's data starts with the parent's object id, so writing the node's
             // own id makes the shortest possible loop of parents.
             put32(d, child(d, data, kNodeParentChunk).data(), node);
         }),
         "its own ancestor"},
        {"a node's parent not a node", edit([&](Bytes& d) {
             Chunk data = child(d, l.objects[node], kDataChunk);
             // The material's id does exist in the file, so this gets past a range check and must
             // be caught by the kind of the object.
             put32(d, child(d, data, kNodeParentChunk).data(), mtl);
         }),
         "not a node of the file"},
        {"a NaN in the node's matrix", edit([&](Bytes& d) {
             Chunk data = child(d, l.objects[node], kDataChunk);
             // Copied as raw bytes because put32 takes an integer, and a NaN can't be converted to
             // one. Offset 40 is the eleventh 4-byte value of the chunk's data.
             std::memcpy(&d[child(d, data, kNodeTransformChunk).data() + 40], &nan, 4);
         }),
         "damaged"},
        {"the selection naming a material",
         edit([&](Bytes& d) { put32(d, l.scene.data() + 8, mtl); }), "the selection"},
    };
    // All cases run against the same open scene, so each refusal must leave it fit for the next.
    for (const Case& c : cases)
        expectRefusedAndSceneKept(c.damage(), c.what, c.reason);
}

}  // namespace
