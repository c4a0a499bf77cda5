// The host's Hair and Fur: the modifier's output object, the effect and the scene's effects,
// and ExportDRA through the published core interface, with its faults.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "host.h"
#include "host/hair_fur.h"

namespace {

namespace fs = std::filesystem;

// Each test gets an empty drive C in a temporary folder named after the process id, so test
// processes running side by side do not share files. TearDown clears the export fault first, then
// empties the scene and takes the drive away before deleting its folder, so a fault or node left
// by one test cannot reach the next.
class HairFur : public ::testing::Test {
  protected:
    void SetUp() override {
        host::registerBuiltinClasses();
        root = fs::temp_directory_path() / ("lumohost_hairfur_" + std::to_string(getpid()));
        fs::create_directories(root / "C");
        win::setDriveRoot(root.string());
    }
    void TearDown() override {
        host::setHairExportFault(host::HairExportFault::None);
        ip->ResetScene();
        win::setDriveRoot("");
        fs::remove_all(root);
    }
    INode* hairySphere(int hairs) {
        INode* node = ip->CreateObjectNode(static_cast<Object*>(GetSphereDesc()->Create(FALSE)));
        auto* mod = static_cast<HairFurModifier*>(GetHairFurModDesc()->Create(FALSE));
        mod->GetParamBlock(0)->SetValue(hairfur_count, 0, hairs);
        EXPECT_TRUE(ip->AddModifier(node, mod));
        return node;
    }
    // Finds the function by interface and function id, as a plug-in would, and passes its
    // parameters by position: file, an integer left at 0, points per hair. Only the status is
    // returned, so the tests check the outcome through the file.
    FPStatus exportDRA(const char* file, int points) {
        auto* fpi = static_cast<FPInterface*>(GetCOREInterface(HAIRFUR_INTERFACE_ID));
        EXPECT_NE(fpi, nullptr);
        FPParams p;
        p.params = {FPValue::String(file), FPValue::Int(0), FPValue::Int(points)};
        FPValue result;
        return fpi->Invoke(HAIRFUR_EXPORT_DRA, 0, result, &p);
    }
    std::vector<unsigned char> read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    Interface* ip = GetCOREInterface();
    fs::path root;
};

// Copies four bytes instead of casting the pointer, because an offset in the file need not be
// aligned. The caller must make sure that at + 4 stays inside the buffer.
std::uint32_t word(const std::vector<unsigned char>& b, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

TEST_F(HairFur, TheModifiedObjectCarriesTheHairAndStillRendersAsTheMeshBelow) {
    INode* node = hairySphere(10);
    ObjectState os = node->EvalWorldState(0);
    ASSERT_NE(os.obj, nullptr);
    EXPECT_EQ(os.obj->ClassID(), HAIRFUR_OUTPUT_CLASS_ID);
    BOOL needDelete = FALSE;
    Mesh* mesh = static_cast<GeomObject*>(os.obj)->GetRenderMesh(0, node, needDelete);
    ASSERT_NE(mesh, nullptr);
    EXPECT_GT(mesh->getNumFaces(), 0);
    // The object says through needDelete whether the mesh was made for this call; only then does
    // the caller own it.
    if (needDelete)
        delete mesh;
}

TEST_F(HairFur, ExportWritesEveryModifierInNodeOrderWithTheAskedPoints) {
    INode* a = hairySphere(3);
    INode* b = hairySphere(7);
    ASSERT_EQ(exportDRA("C:\\hair.dra", 4), FPS_OK);
    const auto file = read(root / "C" / "hair.dra");
    ASSERT_GE(file.size(), 12u);
    EXPECT_EQ(std::memcmp(file.data(), "LDRA", 4), 0);
    EXPECT_EQ(word(file, 4), 1u);
    ASSERT_EQ(word(file, 8), 2u);
    // The export goes by node address, not by creation order, so which hair count comes first
    // depends on where the two nodes were allocated.
    const std::uint32_t first = a < b ? 3 : 7, second = a < b ? 7 : 3;
    EXPECT_EQ(word(file, 12), first);
    EXPECT_EQ(word(file, 16), 4u);
    // A 12-byte file header and a 12-byte record header come before the first points, each point
    // taking 12 bytes. With 3 hairs of 4 points the next record starts at 24 + 144 = 168, and the
    // file ends at 168 + 12 + 336 = 516.
    const std::size_t next = 24 + std::size_t(first) * 4 * 12;
    ASSERT_GE(file.size(), next + 12);
    EXPECT_EQ(word(file, next), second);
    EXPECT_EQ(file.size(), next + 12 + std::size_t(second) * 4 * 12);
}

TEST_F(HairFur, ExportFailuresAreReported) {
    hairySphere(2);
    EXPECT_EQ(exportDRA("C:\\missing\\folder\\hair.dra", 4), FPS_FAIL);
    win::setDriveRoot("");
    EXPECT_EQ(exportDRA("C:\\hair.dra", 4), FPS_FAIL) << "no drives";
    // The drive has to be back before the faults are tried, or the next failure would prove
    // nothing about them.
    win::setDriveRoot(root.string());
    host::setHairExportFault(host::HairExportFault::Fail);
    EXPECT_EQ(exportDRA("C:\\hair.dra", 4), FPS_FAIL);
    host::setHairExportFault(host::HairExportFault::Throw);
    // An exception thrown by the export passes through Invoke to the caller and is not turned into
    // a status.
    EXPECT_THROW(exportDRA("C:\\hair.dra", 4), std::runtime_error);
    EXPECT_FALSE(fs::exists(root / "C" / "hair.dra"));
}

TEST_F(HairFur, EffectsBelongToTheSceneAndTheHostHasAPlugInFolder) {
    auto* effect = static_cast<Effect*>(GetHairFurEffectDesc()->Create(FALSE));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->SuperClassID(), RENDER_EFFECT_CLASS_ID);
    EXPECT_EQ(effect->GetParamBlock(0)->GetInt(hairfur_effect_count, 0), 5);
    ip->AddEffect(effect);
    // Adding the same effect twice must leave a single entry.
    ip->AddEffect(effect);
    ASSERT_EQ(ip->NumEffects(), 1);
    EXPECT_EQ(ip->GetEffect(0), effect);
    EXPECT_EQ(ip->GetEffect(1), nullptr);
    ip->ResetScene();
    EXPECT_EQ(ip->NumEffects(), 0);
    const std::string dir = ip->GetDir(HOST_PLUGCFG_DIR);
    EXPECT_EQ(dir.substr(0, 3), "C:\\");
    // An unknown folder id gives an empty string, not null, while an unknown interface id gives
    // null.
    EXPECT_STREQ(ip->GetDir(12345), "");
    EXPECT_EQ(GetCOREInterface(Interface_ID(1, 2)), nullptr);
}

}  // namespace
