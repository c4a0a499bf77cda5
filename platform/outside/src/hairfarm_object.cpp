/*
 * Grows sets of hair on a source node's mesh and answers queries about them by hair object, strand
 * and segment. Eval reads the parameter block, takes the source's mesh at that time and rebuilds
 * hair_ and channels_; the strand queries then read what it left, so before the first Eval there
 * is no hair to report. Materials are the exception, read from the block when asked for. An index
 * out of range answers null or zero, or leaves the caller's output untouched.
 */
#include "hairfarm_object.h"

#include <algorithm>

#include <host/inode.h>
#include <host/texmap.h>

namespace outside {

namespace {

class HairFarmDesc : public ClassDesc2 {
  public:
    int IsPublic() override { return 1; }
    Animatable* Create(BOOL) override { return new HairFarmObject; }
    const char* ClassName() override { return "HairFarm"; }
    const char* InternalName() override { return "HairFarm"; }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    Class_ID ClassID() override { return HAIRFARM_OBJECT_CLASS_ID; }
    const char* Category() override { return "Hair Farm"; }
};

ParamBlockDesc2 hairFarmParams(
    0, "HairFarmParams", 0, GetHairFarmDesc(), P_AUTO_CONSTRUCT, 0,
    {
        Param(hf_sourceNode, "sourceNode", TYPE_INODE, 0, 0),
        Param(hf_hairObjects, "hairObjects", TYPE_INT, 0, 0).def(1).range(0, 64),
        Param(hf_strands, "strands", TYPE_INT, 0, 0).def(200).range(0, 10000000),
        Param(hf_segments, "segments", TYPE_INT, 0, 0).def(6).range(0, 1000),
        Param(hf_length, "length", TYPE_WORLD, P_ANIMATABLE, 0).def(10.0).range(0, 1e6),
        Param(hf_thickness, "thickness", TYPE_WORLD, P_ANIMATABLE, 0).def(0.2).range(0, 1e6),
        Param(hf_tipThickness, "tipThickness", TYPE_WORLD, P_ANIMATABLE, 0).def(0.05).range(0, 1e6),
        Param(hf_channels, "channels", TYPE_INT, 0, 0).def(2).range(0, Mesh::kMaxMapChannels),
        Param(hf_materials, "materials", TYPE_MTL_TAB, 0, 0),
    });

}  // namespace

// hairFarmParams asks for the descriptor while globals are still being initialised. A
// function-local static is built on first use, so that order does not matter.
ClassDesc2* GetHairFarmDesc() {
    static HairFarmDesc desc;
    return &desc;
}

HairFarmObject::HairFarmObject() : BlockOwner(GetHairFarmDesc()) {}

// The cast picks the HairFarmInterface base, whose address can differ from the object's own;
// callers cast the result back to that type.
BaseInterface* HairFarmObject::GetInterface(Interface_ID id) {
    return id == HAIRFARM_INTERFACE_ID ? static_cast<HairFarmInterface*>(this)
                                       : BlockOwner::GetInterface(id);
}

ObjectState HairFarmObject::Eval(TimeValue t) {
    evaluations_.push_back(t);
    INode* source = nullptr;
    int objects = 0, strands = 0, segments = 0;
    float length = 0, thickness = 0, tip = 0;
    Interval valid = FOREVER;
    pblock_->GetValue(hf_sourceNode, t, source, valid);
    pblock_->GetValue(hf_hairObjects, t, objects, valid);
    pblock_->GetValue(hf_strands, t, strands, valid);
    pblock_->GetValue(hf_segments, t, segments, valid);
    pblock_->GetValue(hf_length, t, length, valid);
    pblock_->GetValue(hf_thickness, t, thickness, valid);
    pblock_->GetValue(hf_tipThickness, t, tip, valid);
    pblock_->GetValue(hf_channels, t, channels_, valid);
    Mesh mesh = meshOfNode(source, t);
    // Fresh entries drop the previous evaluation's strands, so repeated calls do not pile hair up.
    // A negative count gives no hair objects.
    hair_.assign(std::size_t(std::max(objects, 0)), HairObject());
    for (int h = 0; h < objects; ++h) {
        HairObject& ho = hair_[std::size_t(h)];
        ho.thickness = thickness;
        ho.tipThickness = tip;
        // Each hair object grows its own share of roots, a little longer than the one before.
        std::vector<GrownStrand> grown = growStrands(mesh, strands * (h + 1), segments + 1,
                                                     length * (1 + 0.25f * float(h)), false);
        // The growth for object h covers the shares of the objects before it too, so their strands
        // are skipped. With 4 strands, object 2 grows 12 and keeps 8 to 11; at length 10, objects
        // 0 to 2 get 10, 12.5 and 15.
        for (std::size_t i = std::size_t(strands) * std::size_t(h); i < grown.size(); ++i) {
            const GrownStrand& g = grown[i];
            std::vector<Point3> pts;
            // Grown points are offsets in the root's frame; adding the root and axes puts them in
            // object space.
            for (const Point3& l : g.local)
                pts.push_back(g.root + g.tangent * l.x + g.normal * l.z);
            ho.points.push_back(std::move(pts));
            ho.uvw.push_back(g.rootUVW);
        }
    }
    return ObjectState(this);
}

ReferenceTarget* HairFarmObject::Clone(RemapDir& remap) {
    return cloneBlockInto(new HairFarmObject, remap);
}

// Bounds check shared by the strand queries. The pointer leads into hair_, so the next Eval makes
// it stale.
const std::vector<Point3>* HairFarmObject::strand(int h, int s) const {
    if (h < 0 || h >= static_cast<int>(hair_.size()))
        return nullptr;
    const HairObject& ho = hair_[std::size_t(h)];
    return s >= 0 && s < static_cast<int>(ho.points.size()) ? &ho.points[std::size_t(s)] : nullptr;
}

int HairFarmObject::getStrandCount(int h) {
    return h >= 0 && h < getHairObjectCount()
               ? static_cast<int>(hair_[std::size_t(h)].points.size())
               : 0;
}

int HairFarmObject::getStrandSegmentCount(int h, int s) {
    const std::vector<Point3>* pts = strand(h, s);
    return pts && !pts->empty() ? static_cast<int>(pts->size()) - 1 : 0;
}

void HairFarmObject::getSegment(int h, int s, int g, HairFarmSegment* out) {
    const std::vector<Point3>* pts = strand(h, s);
    // Requiring point g + 1 also means n is at least 1, so the divisions below are sound.
    // silentStrand is compared with s alone and so silences that strand in every hair object.
    if (!out || !pts || s == silentStrand || g < 0 || g + 1 >= static_cast<int>(pts->size()))
        return;
    const HairObject& ho = hair_[std::size_t(h)];
    const Point3& a = (*pts)[std::size_t(g)];
    const Point3& b = (*pts)[std::size_t(g) + 1];
    // Thickness runs linearly from root to tip: 0.2 to 0.05 over 6 segments makes the first one
    // 0.2 to 0.175, and the next starts at 0.175.
    const float n = float(pts->size() - 1);
    *out = HairFarmSegment{{a.x, a.y, a.z},
                           {-1e30f, -1e30f, -1e30f, -1e30f, -1e30f, -1e30f},
                           {b.x, b.y, b.z},
                           ho.thickness + (ho.tipThickness - ho.thickness) * float(g) / n,
                           ho.thickness + (ho.tipThickness - ho.thickness) * float(g + 1) / n};
}

// h is checked against the material table and not against hair_, so this works before Eval; an
// empty table gives null.
Mtl* HairFarmObject::getHairObjectMaterial(int h) {
    if (h < 0 || h >= pblock_->Count(hf_materials))
        return nullptr;
    Mtl* m = nullptr;
    Interval valid = FOREVER;
    pblock_->GetValue(hf_materials, 0, m, valid, h);
    return m;
}

int HairFarmObject::getMapChannelCount(int h) {
    return h >= 0 && h < getHairObjectCount() ? channels_ : 0;
}

void HairFarmObject::getStrandUV(float out[2], int h, int s, int channel) {
    if (!strand(h, s) || channel < 0 || channel >= channels_)
        return;
    // Eval appends to points and uvw together, so the strand index checked above also fits uvw.
    const Point3 uvw = hair_[std::size_t(h)].uvw[std::size_t(s)];
    // Channel 0 is the vertex colour: one grey for all hair.
    out[0] = channel == 0 ? 0.5f : uvw.x;
    out[1] = channel == 0 ? 0.5f : uvw.y;
}

float HairFarmObject::getStrandW(int h, int s, int g, float position, int channel) {
    int segments = getStrandSegmentCount(h, s);
    if (segments <= 0 || channel < 0 || channel >= channels_)
        return 0;
    // Position along the whole strand: halfway through segment 1 of 4 is 1.5 / 4 = 0.375.
    return (float(g) + position) / float(segments);
}

}  // namespace outside
