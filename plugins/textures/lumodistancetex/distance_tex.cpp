/*
 * Shades a point by how far it lies from the nearest face of chosen scene objects, blending from a
 * surface slot to the far slot. Update reads the parameters and gathers the objects' faces and
 * particles as world-space triangles into faceTree; the first evaluation after that builds the
 * search tree under a lock. evalDistance does the shading for both EvalColor and
 * EvalNormalPerturb, so an Update has to come before them. The five slots are cached parameters,
 * tied to the block by kSlots, and NotifyRefChanged keeps the rollouts in step with the block.
 */
#include "distance_tex.h"

#include <cmath>
#include <vector>

#include <host/inode.h>
#include <host/ioapi.h>
#include <host/iparamm2.h>
#include <host/triobject.h>
#include <lumorender/pb2_template.h>
#include <outside/particleflow.h>
#include <processor_count.h>
#include <sd_tree_queries.h>

using namespace LumoUtils;

namespace {

constexpr USHORT kObjectsChunk = 0x0200;  // empty; older readers expect it
constexpr RefMessage kRefMsgStopHere = 0x233;

Animatable* createDistanceTex() {
    return new LumoDistanceTex;
}

// Ties a slot to its three block parameters. The index is also the subTex number in the block's
// declaration and the order of the array in cacheSubMaps, so the three must change together.
struct SlotParams {
    ParamID map, on, multiplier;
    const char* name;
};
// By sub-texture index.
constexpr SlotParams kSlots[5] = {
    {dist_texmap_far, dist_texmap_far_on, dist_texmap_far_multiplier, "FarTexture"},
    {dist_texmap_near, dist_texmap_near_on, dist_texmap_near_multiplier, "NearTexture"},
    {dist_texmap_inside, dist_texmap_inside_on, dist_texmap_inside_multiplier, "InsideTexture"},
    {dist_texmap_distance, dist_texmap_distance_on, dist_texmap_distance_multiplier,
     "DistanceTexture"},
    {dist_texmap_outside, dist_texmap_outside_on, dist_texmap_outside_multiplier, "OutsideTexture"},
};

// |(v1 - v0) x (v2 - v0)| with the products in double; not finite or tiny: degenerate.
bool degenerate(const Point3& v0, const Point3& v1, const Point3& v2) {
    Point3 a = v1 - v0, b = v2 - v0;
    // A component too large for float becomes infinite here, and the finite test below then
    // rejects the face. The length is twice the triangle's area; a particle's smallest faces, with
    // sides of 0.001, give about 1e-6 and pass.
    double x = float(double(a.y) * b.z - double(a.z) * b.y);
    double y = float(double(a.z) * b.x - double(a.x) * b.z);
    double z = float(double(a.x) * b.y - double(a.y) * b.x);
    double len = std::sqrt(x * x + y * y + z * z);
    return !std::isfinite(len) || len < 1e-12;
}

// Particle Flow's library, looked up once per process: a host without it has no particles.
GetPFObjectFn particleFlowBinding() {
    static const GetPFObjectFn getPFObject = [] {
        HMODULE module = GetModuleHandleA(kParticleFlowModule);
        return module ? reinterpret_cast<GetPFObjectFn>(GetProcAddress(module, kGetPFObjectExport))
                      : nullptr;
    }();
    return getPFObject;
}

IParticleGroup* particleGroup(GetPFObjectFn getPFObject, INode* node) {
    Object* ref = node->GetObjectRef();
    Object* pf = ref ? getPFObject(ref) : nullptr;
    return pf ? static_cast<IParticleGroup*>(pf->GetInterface(PARTICLEGROUP_INTERFACE)) : nullptr;
}

// Depth first from the scene's root, children from the last to the first: the nodes of the
// groups whose particle system is `system`. The walk keeps its own stack: scenes may nest deep.
std::vector<INode*> collectParticleGroups(GetPFObjectFn getPFObject, INode* system) {
    std::vector<INode*> groups, pending{GetCOREInterface()->GetRootNode()};
    while (!pending.empty()) {
        INode* node = pending.back();
        pending.pop_back();
        if (IParticleGroup* g = particleGroup(getPFObject, node);
            g && g->GetParticleSystem() == system)
            groups.push_back(node);
        for (int i = 0; i < node->NumberOfChildren(); ++i)
            if (INode* child = node->GetChildNode(i))
                pending.push_back(child);
    }
    return groups;
}

}  // namespace

LumoDistanceTexClassDesc::LumoDistanceTexClassDesc()
    : SkeletonClassDesc({"LumoDistanceTex", "SkeletonTexmap", "", TEXMAP_CLASS_ID,
                         LUMODISTANCETEX_CLASS_ID, 105, 106, &createDistanceTex}) {}

LumoDistanceTexClassDesc* GetLumoDistanceTexDesc() {
    // Made on the first call, which lets the parameter block in distance_params.cpp ask for it
    // during static initialisation, whatever order the files are initialised in.
    static LumoDistanceTexClassDesc desc;
    return &desc;
}

LumoDistanceTex::LumoDistanceTex() : SkeletonTexture(GetLumoDistanceTexDesc()) {
    if (ParamBlockDesc2* d = GetLumoDistanceTexDesc()->GetParamBlockDesc(0))
        initPBlockDesc(*d);
}

IOResult LumoDistanceTex::Save(ISave* isave) {
    IOResult res = skeleton::save(*this, isave);
    if (res != IO_OK)
        return res;
    isave->BeginChunk(kObjectsChunk);
    isave->EndChunk();
    return IO_OK;
}

// An index outside 0 to 4 gives null here, and the accessors below treat it in the same spirit:
// the setter does nothing, the switch reads 0 and the name is empty.
Texmap* LumoDistanceTex::GetSubTexmap(int i) {
    return i >= 0 && i < 5 ? pblock->GetTexmap(kSlots[i].map, 0) : nullptr;
}

void LumoDistanceTex::SetSubTexmap(int i, Texmap* map) {
    if (i >= 0 && i < 5)
        pblock->SetValue(kSlots[i].map, 0, map);
}

int LumoDistanceTex::SubTexmapOn(int i) {
    return i >= 0 && i < 5 ? pblock->GetInt(kSlots[i].on, 0) : 0;
}

MSTR LumoDistanceTex::GetSubTexmapSlotName(int i) {
    return i >= 0 && i < 5 ? kSlots[i].name : "";
}

void LumoDistanceTex::cacheSubMaps(TimeValue t) {
    Slot* slots[5] = {&far_, &near_, &inside_, &distanceSlot_, &outside_};
    for (int i = 0; i < 5; ++i) {
        Slot& s = *slots[i];
        s.on = pblock->GetInt(kSlots[i].on, t) != 0;
        s.strength = pblock->GetFloat(kSlots[i].multiplier, t) * 0.01f;
        // With the switch off the map stays null, so Update does not touch it and evaluation falls
        // back to the plain colour.
        s.map = s.on ? pblock->GetTexmap(kSlots[i].map, t) : nullptr;
    }
}

void LumoDistanceTex::addMeshFaces(const Mesh& mesh, const Matrix3& tm) {
    treeBuilt = false;
    for (int i = 0; i < mesh.getNumFaces(); ++i) {
        const Face& f = mesh.faces[std::size_t(i)];
        if (f.v[0] >= std::uint32_t(mesh.getNumVerts()) ||
            f.v[1] >= std::uint32_t(mesh.getNumVerts()) ||
            f.v[2] >= std::uint32_t(mesh.getNumVerts()))
            continue;
        // Vertices are moved to world space, where evalDistance measures. Face numbers start at 1;
        // particle faces carry 0.
        addTriangle(mesh.getVert(int(f.v[0])) * tm, mesh.getVert(int(f.v[1])) * tm,
                    mesh.getVert(int(f.v[2])) * tm, i + 1);
    }
}

void LumoDistanceTex::addTriangle(const Point3& v0, const Point3& v1, const Point3& v2,
                                  int faceNumber) {
    if (degenerate(v0, v1, v2))
        return;
    SimpleStaticTriangle* t = faceTree.addFace();
    t->corner0 = v0, t->corner1 = v1, t->corner2 = v2;
    t->faceNumber = faceNumber;
}

void LumoDistanceTex::addParticles(INode* node) {
    GetPFObjectFn getPFObject = particleFlowBinding();
    if (!getPFObject)
        return;
    const std::vector<INode*> groups = collectParticleGroups(getPFObject, node);
    treeBuilt = false;
    // A particle becomes a tiny solid with edges of 0.001 along the axes. The winding matters
    // because evalDistance tells inside from outside by the face normal: p, p + Y, p + X gives Y x
    // X, which points to -Z, away from the body.
    const Point3 X(0.001f, 0, 0), Y(0, 0.001f, 0), Z(0, 0, 0.001f);
    for (auto g = groups.rbegin(); g != groups.rend(); ++g) {
        IObject* container = particleGroup(getPFObject, *g)->GetParticleContainer();
        if (!container)
            continue;
        auto* amount = static_cast<IParticleChannelAmountR*>(
            container->GetInterface(PARTICLECHANNELAMOUNTR_INTERFACE));
        auto* position = static_cast<IParticleChannelPoint3R*>(
            container->GetInterface(PARTICLECHANNELPOSITIONR_INTERFACE));
        if (!amount || !position)
            continue;
        for (int i = amount->Count() - 1; i >= 0; --i) {
            const Point3 p = position->GetValue(i);
            // A closed tetrahedron, its faces turned outwards.
            addTriangle(p, p + Y, p + X, 0);
            addTriangle(p, p + Z, p + Y, 0);
            addTriangle(p, p + X, p + Z, 0);
            addTriangle(p + X, p + Y, p + Z, 0);
        }
    }
}

void LumoDistanceTex::Update(TimeValue t, Interval& valid) {
    // Once particles were found they are gathered again on the next call, even inside the cached
    // interval. The interval restarts at FOREVER and is narrowed by the reads that receive ivalid.
    if (!ivalid.InInterval(t) || hasParticles) {
        ivalid = FOREVER;
        pblock->GetValue(dist_distance, t, distance, ivalid);
        pblock->GetValue(dist_far_color, t, far_.color, ivalid);
        pblock->GetValue(dist_near_color, t, near_.color, ivalid);
        pblock->GetValue(dist_inside_color, t, inside_.color, ivalid);
        int flag = 0;
        pblock->GetValue(dist_inside_solid, t, flag, ivalid);
        insideSolid = flag != 0;
        pblock->GetValue(dist_outside_color, t, outside_.color, ivalid);
        pblock->GetValue(dist_outside_solid, t, flag, ivalid);
        outsideSolid = flag != 0;
        pblock->GetValue(dist_inside_separate, t, flag, ivalid);
        insideSeparate = flag != 0;
        pblock->GetValue(dist_outside_separate, t, flag, ivalid);
        outsideSeparate = flag != 0;
        cacheSubMaps(t);
        for (Slot* s : {&far_, &near_, &inside_, &outside_, &distanceSlot_})
            if (s->map)
                s->map->Update(t, valid);
        faceTree.clear();
        treeBuilt = false;
        hasParticles = false;
        for (int i = 0; i < pblock->Count(dist_objects); ++i) {
            INode* node = pblock->GetINode(dist_objects, t, i);
            if (!node)
                continue;
            Object* obj = node->EvalWorldState(t, TRUE).obj;
            if (!obj)
                continue;
            // Convertibility is tested first, so a particle system that can become a mesh is
            // measured by its mesh.
            if (obj->CanConvertToType(triObjectClassID)) {
                auto* tri = dynamic_cast<TriObject*>(obj->ConvertToType(t, triObjectClassID));
                if (!tri)
                    continue;
                Matrix3 tm = node->GetObjTMAfterWSM(t, &ivalid);
                ivalid &= obj->ObjectValidity(t);
                addMeshFaces(tri->GetMesh(), tm);
                // The conversion may return the object itself, which is not this method's to
                // delete. Only a separate mesh object is deleted, after its faces were copied.
                if (tri != obj)
                    tri->DeleteThis();
            } else if (obj->IsParticleSystem()) {
                hasParticles = true;
                addParticles(node);
            }
        }
    }
    // Outside the branch, so the caller's interval is narrowed when the cached state is reused
    // too.
    valid &= ivalid;
}

void LumoDistanceTex::buildTree() {
    if (treeBuilt)
        return;
    std::lock_guard guard(treeLock);
    // Tested again under the lock: a thread that waited here may find the tree built by another
    // and must not build it twice. The flag is set last, after the build is complete.
    if (!treeBuilt) {
        faceTree.threadedBuild = 0;
        faceTree.build(getNumProcessors());
        treeBuilt = true;
    }
}

Color LumoDistanceTex::slotColor(const Slot& s, ShadeContext& sc) const {
    // Below a strength of 0.001 the map is not evaluated. Above it, a strength of 0.25 with a
    // white map over a black colour gives a grey of 0.25.
    if (s.on && s.map && s.strength >= 0.001f) {
        AColor c = s.map->EvalColor(sc);
        return Color(c.r, c.g, c.b) * s.strength + s.color * (1 - s.strength);
    }
    return s.color;
}

Point3 LumoDistanceTex::slotPerturb(const Slot& s, ShadeContext& sc) const {
    if (s.on && s.map && s.strength >= 0.001f)
        return s.map->EvalNormalPerturb(sc) * s.strength;
    return {};
}

// Callers ask for either the colour or the perturbation, not both: in the blend at the end the
// colour returns first. Both requests take the same path, so the bump follows the same slot choice
// as the colour.
void LumoDistanceTex::evalDistance(ShadeContext& sc, Color* color, Point3* perturb) {
    if (perturb)
        *perturb = Point3();
    const Point3 P = sc.PointTo(sc.P(), REF_WORLD);
    buildTree();
    float D = distance;
    const Slot& dm = distanceSlot_;
    if (dm.map && dm.on && double(dm.strength) > 0.0001) {
        float s = dm.strength;
        // With distance 10, strength 0.5 and a map value of 0.2 this is 10 * (0.5 + 0.1) = 6.
        D = D * ((1 - s) + s * dm.map->EvalMono(sc));
    }
    // The radius follows the distance as the map raised it, so points out to D are found.
    const float R = insideSolid || outsideSolid ? 1e17f : std::max(distance, D) + 1;
    // d starts beyond R, and R lies beyond D, so a point with no face in reach ends in the far
    // slot. A solid slot applies at any distance; R is then 1e17, whose square, 1e34, still fits a
    // float.
    float d = R * 1.01f;
    // -1 without a tree, 0 when the tree's box is out of reach, otherwise the search's answer,
    // where 1 is split below into 1 for in front and 2 for behind.
    int side = -1;
    if (faceTree.root()) {
        side = 0;
        if (!(pointBoxDistanceSq(faceTree.bbox(), P) > R * R)) {
            auto q = NearestFaceQuery::start(P, R * R, faceTree.bbox());
            side = findNearestFace(faceTree.root(), q);
            d = R;
            if (q.face) {
                Point3 n = q.face->getGeomNormal();
                if (n.Length() > 1e-12f)
                    n = n / n.Length();
                // The sign of dot tells the side: with a normal of (0, 0, 1), the nearest point at
                // the origin and P at (0, 0, -2), dot is -2 and the point counts as inside.
                Point3 v = P - q.nearest;
                float dot = float(double(n.x) * v.x + double(n.y) * v.y + double(n.z) * v.z);
                if (side == 1 && dot <= 0)
                    side = 2;  // behind the nearest face, or on it: inside
                d = std::sqrt(q.bestSq);
            }
        }
    }
    auto answer = [&](const Slot& s) {
        if (color)
            *color = slotColor(s, sc);
        if (perturb)
            *perturb = slotPerturb(s, sc);
    };
    // Solid slots end the evaluation before the distance is used, and only together with their
    // separate switch.
    if (side == 2 && insideSolid && insideSeparate)
        return answer(inside_);
    if (side == 1 && outsideSolid && outsideSeparate)
        return answer(outside_);
    // A distance of 2.5 out of 10 gives t = 0.25: a quarter far and three quarters surface slot.
    // On the surface itself the far part is zero. The negated test also sends the NaN of 0 / 0 to
    // the far slot.
    float t = d / D;
    if (!(t < 1))
        return answer(far_);
    const Slot& x = side == 2 && insideSeparate    ? inside_
                    : side == 1 && outsideSeparate ? outside_
                                                   : near_;
    if (color) {
        *color = slotColor(far_, sc) * t + slotColor(x, sc) * (1 - t);
        return;
    }
    if (perturb)
        *perturb = slotPerturb(far_, sc) * t + slotPerturb(x, sc) * (1 - t);
}

AColor LumoDistanceTex::EvalColor(ShadeContext& sc) {
    Color c;
    evalDistance(sc, &c, nullptr);
    return AColor(c.r, c.g, c.b, 1.0f);
}

Point3 LumoDistanceTex::EvalNormalPerturb(ShadeContext& sc) {
    Point3 p;
    evalDistance(sc, nullptr, &p);
    return p;
}

void LumoDistanceTex::applyEnableRules() {
    bool a = pblock->GetInt(dist_inside_separate) != 0;
    bool b = pblock->GetInt(dist_outside_separate) != 0;
    IParamMap2* params = pblock->GetMap(dist_map_parameters);
    IParamMap2* textures = pblock->GetMap(dist_map_textures);
    if (params) {
        params->Enable(dist_inside_solid, a);
        params->Enable(dist_inside_color, a);
        params->Enable(dist_outside_solid, b);
        params->Enable(dist_outside_color, b);
        // Far stays enabled: it is used beyond the distance whatever the switches say.
        params->Enable(dist_far_color, TRUE);
        // With both sides separate, a point in front of or behind a face takes its side's own
        // slot, so near is greyed out. With the block's defaults, inside on and outside off, near
        // stays enabled.
        params->Enable(dist_near_color, !(a && b));
    }
    if (textures) {
        for (ParamID id :
             {dist_texmap_inside, dist_texmap_inside_multiplier, dist_texmap_inside_on})
            textures->Enable(id, a);
        for (ParamID id :
             {dist_texmap_outside, dist_texmap_outside_multiplier, dist_texmap_outside_on})
            textures->Enable(id, b);
        for (ParamID id : {dist_texmap_far, dist_texmap_far_on, dist_texmap_far_multiplier})
            textures->Enable(id, TRUE);
        for (ParamID id : {dist_texmap_near, dist_texmap_near_on, dist_texmap_near_multiplier})
            textures->Enable(id, !(a && b));
    }
}

RefResult LumoDistanceTex::NotifyRefChanged(Interval changeInt, ReferenceTarget* target,
                                            PartID& partID, RefMessage message) {
    if (message == kRefMsgStopHere)
        return REF_STOP;
    if (message != REFMSG_CHANGE)
        return REF_SUCCEED;
    // The base class is passed change messages only, but those of other targets too, before the
    // block is singled out.
    SkeletonTexture::NotifyRefChanged(changeInt, target, partID, message);
    if (target != pblock)
        return REF_SUCCEED;
    // The parameter changed last decides what to refresh: a map has its control invalidated, a
    // separate switch has the enable rules applied again.
    ParamID id = pblock->LastNotifyParamID();
    switch (id) {
        case dist_texmap_far:
        case dist_texmap_near:
        case dist_texmap_inside:
        case dist_texmap_distance:
        case dist_texmap_outside:
            if (IParamMap2* m = pblock->GetMap(dist_map_textures))
                m->Invalidate(id, 0);
            break;
        case dist_inside_separate:
        case dist_outside_separate:
            applyEnableRules();
            break;
        default:
            break;
    }
    return REF_SUCCEED;
}

ParamDlg* LumoDistanceTex::CreateParamDlg(HWND editor, IMtlParams* params) {
    // The pages are listed as parameters, textures, objects, while the block declares the objects
    // rollout second. 108 is the Objects dialog in distance_params.cpp; the generated pages pass
    // 0.
    return new SkelTexMultiParamDlg(this, editor, params,
                                    {{0, dist_map_parameters, "LumoDistanceTex Parameters", 0},
                                     {0, dist_map_textures, "LumoDistanceTex Textures", 0},
                                     {0, dist_map_objects, "LumoDistanceTex Objects", 108}},
                                    nullptr);
}
