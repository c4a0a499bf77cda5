/*
 * Grows straight hairs from the faces of a mesh and writes them to a binary file. The modifier
 * does not change the geometry: it wraps the incoming object in an output object, whose type marks
 * the node as carrying hair. Strands are worked out only when asked for, from the mesh behind that
 * wrapper and the modifier's parameters. The export collects such nodes from the scene, gathers
 * all strands in memory and then writes them. Scripts reach the export through a function
 * interface, which can also be told to fail on purpose.
 */
#include "host/hair_fur.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>

#include <windows.h>

#include "host/builtin_classes.h"
#include "host/inode.h"
#include "host/mesh.h"

namespace {

ParamBlockDesc2 modParams(
    0, "HairFurParams", 0, GetHairFurModDesc(), P_AUTO_CONSTRUCT, 0,
    {
        Param(hairfur_count, "hairCount", TYPE_INT, 0, 0).def(200).range(0, 1000000),
        Param(hairfur_length, "hairLength", TYPE_WORLD, 0, 0).def(10.0).range(0, 1e6),
        Param(hairfur_radius, "hairRadius", TYPE_WORLD, 0, 0).def(0.1).range(0, 1e4),
        Param(hairfur_mtlOn, "mtlOn", TYPE_INT, 0, 0).def(0).range(0, 1),
        Param(hairfur_mtl, "mtl", TYPE_MTL, 0, 0),
        Param(hairfur_flagA, "flagA", TYPE_BOOL, 0, 0).def(0),
        Param(hairfur_pointA, "pointA", TYPE_POINT3, 0, 0).defPoint({0, 0, 0}),
        Param(hairfur_flagB, "flagB", TYPE_BOOL, 0, 0).def(0),
        Param(hairfur_pointB, "pointB", TYPE_POINT3, 0, 0).defPoint({0, 0, 0}),
    });

ParamBlockDesc2 effectParams(
    0, "HairFurEffectParams", 0, GetHairFurEffectDesc(), P_AUTO_CONSTRUCT, 0,
    {
        Param(hairfur_effect_mode, "mode", TYPE_INT, 0, 0).def(0).range(0, 3),
        Param(hairfur_effect_count, "count", TYPE_INT, 0, 0).def(5).range(2, 100),
    });

// The output object of one application of the modifier, kept with its context.
class HairFurData : public LocalModData {
  public:
    // Each context owns and deletes its own output, so a clone gets a new one and not a shared
    // pointer. Its input is set the next time the modifier is applied.
    LocalModData* Clone() override { return new HairFurData; }
    ~HairFurData() override { delete output; }
    HairFurOutput* output = new HairFurOutput;
};

// A root's barycentric weights: the same for a hair every time (no random state).
Point3 rootWeights(int hair) {
    // Scrambles the hair index with unsigned arithmetic, which wraps by definition, then takes u
    // from the low 16 bits and v from the high 16, both from 0 to just under 1.
    std::uint32_t h = std::uint32_t(hair) * 2654435761u + 0x9e3779b9u;
    h ^= h >> 16;
    float u = float(h & 0xffff) / 65536.0f, v = float(h >> 16) / 65536.0f;
    // Folds the far half of the unit square back into the triangle: (0.75, 0.5) becomes (0.25,
    // 0.5), leaving 0.25 for the first corner. The three weights then add up to 1 and none is
    // negative.
    if (u + v > 1) {
        u = 1 - u;
        v = 1 - v;
    }
    return Point3(1 - u - v, u, v);
}

// Appends the bytes as they lie in memory, so numbers reach the file in the machine's own byte
// order.
void put(std::vector<unsigned char>& out, const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    out.insert(out.end(), b, b + n);
}

// Both are atomic so they can be read and set from different threads without a lock.
std::atomic<int> exports{0};
std::atomic<host::HairExportFault> fault{host::HairExportFault::None};

class HairFurInterface : public FPInterface {
  public:
    FPInterfaceDesc* GetDesc() override { return &desc_; }

  protected:
    FPStatus _dispatch_fn(FunctionID fid, TimeValue, FPValue&, FPParams* p) override {
        if (fid != HAIRFUR_EXPORT_DRA)
            return FPS_NO_SUCH_FUNCTION;
        // The descriptor below lists no functions, so Invoke checks nothing and the count and
        // types have to be tested here.
        if (!p || p->Count() != 3 || p->params[0].type != TYPE_STRING ||
            p->params[1].type != TYPE_INT || p->params[2].type != TYPE_INT)
            return FPS_FAIL;
        // The fault is read but not cleared, so it applies to every call until it is set again.
        switch (fault.load()) {
            case host::HairExportFault::Fail:
                return FPS_FAIL;
            case host::HairExportFault::Throw:
                throw std::runtime_error("hair export failed");
            default:
                break;
        }
        const std::string local = win::localPath(p->params[0].s.c_str());
        return !local.empty() && host::exportHairDRA(GetCOREInterface(), local, p->params[1].i,
                                                     p->params[2].i)
                   ? FPS_OK
                   : FPS_FAIL;
    }

  private:
    // It belongs to no class, so the search by object in fpinterface.cpp skips it;
    // hairFurInterface is the way to reach it.
    FPInterfaceDesc desc_{HAIRFUR_INTERFACE_ID, "HairFur", 0, nullptr, 0, {}};
};

}  // namespace

ClassDesc2* GetHairFurModDesc() {
    static host::BuiltinClassDesc desc("HairFur", OSM_CLASS_ID, HAIRFUR_MOD_CLASS_ID, "Modifiers",
                                       []() -> Animatable* { return new HairFurModifier; });
    return &desc;
}

ClassDesc2* GetHairFurEffectDesc() {
    static host::BuiltinClassDesc desc("HairFurEffect", RENDER_EFFECT_CLASS_ID,
                                       HAIRFUR_EFFECT_CLASS_ID, "Effects",
                                       []() -> Animatable* { return new HairFurEffect; });
    return &desc;
}

HairFurModifier::HairFurModifier() : BlockOwner(GetHairFurModDesc()) {}
HairFurEffect::HairFurEffect() : BlockOwner(GetHairFurEffectDesc()) {}

void HairFurModifier::ModifyObject(TimeValue, ModContext& mc, ObjectState* os, INode*) {
    if (!os || !os->obj)
        return;
    // The output is created on the first application and reused afterwards. The cast below relies
    // on this modifier being the only one to put data in its context.
    if (!mc.localData)
        mc.localData = new HairFurData;
    auto* data = static_cast<HairFurData*>(mc.localData);
    // The input must be stored before the object is replaced; the other way round the output would
    // become its own input and its mesh lookup would never end.
    data->output->input = os->obj;
    os->obj = data->output;
}

// Returns the hairs one after another, each as the given number of points from root to tip. The
// result is empty if the node does not evaluate to a hair output, the mesh has no faces or fewer
// than two points are asked for.
std::vector<Point3> HairFurModifier::strands(INode* node, TimeValue t, int points) {
    std::vector<Point3> out;
    ObjectState os = node ? node->EvalWorldState(t) : ObjectState();
    auto* output = dynamic_cast<HairFurOutput*>(os.obj);
    if (!output || !pblock_ || points < 2)
        return out;
    BOOL needDelete = FALSE;
    Mesh* mesh = output->GetRenderMesh(t, node, needDelete);
    const int faces = mesh ? mesh->getNumFaces() : 0;
    // No faces means no hairs, which also keeps the modulo in the loop from dividing by zero.
    const int count = faces ? pblock_->GetInt(hairfur_count, t) : 0;
    const float length = pblock_->GetFloat(hairfur_length, t);
    const Matrix3 tm = node->GetObjTMAfterWSM(t);
    out.reserve(std::size_t(count) * std::size_t(points));
    for (int h = 0; h < count; ++h) {
        // Hairs are dealt to the faces in turn, whatever their size: with 5 faces, hair 7 grows on
        // face 2.
        const auto& f = mesh->faces[std::size_t(h % faces)];
        Point3 c[3];
        // Corners go to world space before the normal is taken, so the hair length is in world
        // units and the node's scale does not stretch it.
        for (int k = 0; k < 3; ++k)
            c[k] = mesh->getVert(int(f.v[k])) * tm;
        const Point3 w = rootWeights(h);
        const Point3 root = c[0] * w.x + c[1] * w.y + c[2] * w.z;
        const Point3 dir = CrossProd(c[1] - c[0], c[2] - c[0]).Normalize();
        // Points are evenly spaced along the face normal: length 10 with 5 points gives offsets 0,
        // 2.5, 5, 7.5 and 10.
        for (int k = 0; k < points; ++k)
            out.push_back(root + dir * (length * float(k) / float(points - 1)));
    }
    // The mesh is freed only when its source handed over ownership, and not before the last corner
    // has been read.
    if (needDelete)
        delete mesh;
    return out;
}

// Passes on the unmodified mesh of the wrapped object, along with that object's word on who
// deletes it. An input that is not geometry has no mesh.
Mesh* HairFurOutput::GetRenderMesh(TimeValue t, INode* node, BOOL& needDelete) {
    auto* geom = dynamic_cast<GeomObject*>(input);
    if (geom)
        return geom->GetRenderMesh(t, node, needDelete);
    needDelete = FALSE;
    return nullptr;
}

void HairFurOutput::GetLocalBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box) {
    if (input)
        input->GetLocalBoundBox(t, node, vpt, box);
    else
        box.Init();
}

namespace host {

FPInterface* hairFurInterface() {
    static HairFurInterface fpi;
    return &fpi;
}

void setHairExportFault(HairExportFault f) {
    fault = f;
}

int hairExportCount() {
    return exports.load();
}

bool exportHairDRA(Interface* ip, const std::string& localPath, TimeValue t, int points) {
    // The bridge's collection order: hair nodes by node pointer, modifiers in stack order.
    std::map<INode*, std::vector<HairFurModifier*>> byNode;
    for (INode* node : ip->SceneNodes()) {
        // Evaluating the node runs its modifiers, so this tests the final result of the stack and
        // not just whether a hair modifier is present.
        if (!dynamic_cast<HairFurOutput*>(node->EvalWorldState(t).obj))
            continue;
        auto* stack = dynamic_cast<IDerivedObject*>(node->GetObjectRef());
        // A modifier without a context is left out. A node whose object is not a modifier stack
        // gives a null pointer and skips the loop.
        for (int i = 0; stack && i < stack->NumModifiers(); ++i)
            if (auto* m = dynamic_cast<HairFurModifier*>(stack->GetModifier(i));
                m && stack->GetModContext(i))
                byNode[node].push_back(m);
    }
    std::vector<unsigned char> file;
    put(file, "LDRA", 4);
    const std::uint32_t version = 1;
    std::uint32_t records = 0;
    // The record total stands ahead of the records, so it is counted first. A modifier that yields
    // no strands still writes a record, with a hair count of 0.
    for (auto& [node, mods] : byNode)
        records += std::uint32_t(mods.size());
    put(file, &version, 4);
    put(file, &records, 4);
    for (auto& [node, mods] : byNode)
        for (HairFurModifier* m : mods) {
            const std::vector<Point3> pts = m->strands(node, t, points);
            // Strands come back as whole hairs, so this division leaves no remainder.
            const std::uint32_t n = std::uint32_t(pts.size() / std::size_t(points));
            const std::uint32_t per = std::uint32_t(points);
            const float radius = m->GetParamBlock(0)->GetFloat(hairfur_radius, t);
            put(file, &n, 4);
            put(file, &per, 4);
            put(file, &radius, 4);
            // Writes x, y and z together, relying on three adjacent floats. One record of 2 hairs
            // with 3 points makes a 96-byte file: 12 for the file header, 12 for the record header
            // and 72 for the points.
            for (const Point3& p : pts)
                put(file, &p.x, 12);
        }
    std::FILE* f = std::fopen(localPath.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    // Closing flushes buffered data and can fail by itself, so its result counts too. It is tested
    // first so that the file is closed even after a short write.
    if (std::fclose(f) != 0 || !ok)
        return false;
    // Only complete exports are counted.
    ++exports;
    return true;
}

}  // namespace host
