/*
 * Grows hair on a source node's mesh, or keeps strands handed to it, and publishes them with a
 * width, a width map and a width curve. Eval refreshes the width values from the parameter block
 * and then calls grow, unless useStrands has fixed the strands. grow turns each grown strand into
 * a frame plus local points and passes the set to setStrands. Both hair classes share this code
 * and differ in their descriptor and in the interfaces they answer.
 */
#include "ornatrix_hair.h"

#include <host/inode.h>
#include <host/texmap.h>

#include "strand_growth.h"

namespace outside {

namespace {

// One descriptor template serves both classes. The name is kept as a pointer, so it must outlive
// the descriptor; string literals do.
template <class T>
class StandInDesc : public ClassDesc2 {
  public:
    StandInDesc(const char* name, Class_ID id) : name_(name), id_(id) {}
    int IsPublic() override { return 1; }
    Animatable* Create(BOOL) override { return new T; }
    const char* ClassName() override { return name_; }
    const char* InternalName() override { return name_; }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    Class_ID ClassID() override { return id_; }
    const char* Category() override { return "Ornatrix"; }

  private:
    const char* name_;
    Class_ID id_;
};

// Both classes have the same parameters.
#define ORNATRIX_PARAMS                                                                        \
    {                                                                                          \
        Param(ox_sourceNode, "sourceNode", TYPE_INODE, 0, 0),                                  \
            Param(ox_strands, "strands", TYPE_INT, 0, 0).def(200).range(0, 10000000),          \
            Param(ox_points, "points", TYPE_INT, 0, 0).def(8).range(1, 1000),                  \
            Param(ox_length, "length", TYPE_WORLD, P_ANIMATABLE, 0).def(10.0).range(0, 1e6),   \
            Param(ox_width, "width", TYPE_WORLD, P_ANIMATABLE, 0).def(0.2).range(0, 1e6),      \
            Param(ox_varied, "varied", TYPE_BOOL, 0, 0).def(0),                                \
            Param(ox_widthMap, "widthMap", TYPE_TEXMAP, 0, 0),                                 \
            Param(ox_tipWidth, "tipWidth", TYPE_FLOAT, P_ANIMATABLE, 0).def(1.0).range(0, 1e6) \
    }

// Each class needs a block of its own because a block description is bound to one descriptor.
ParamBlockDesc2 hairParams(0, "OrnatrixHairParams", 0, GetOrnatrixHairDesc(), P_AUTO_CONSTRUCT, 0,
                           ORNATRIX_PARAMS);
ParamBlockDesc2 meshHairParams(0, "OrnatrixMeshHairParams", 0, GetOrnatrixMeshHairDesc(),
                               P_AUTO_CONSTRUCT, 0, ORNATRIX_PARAMS);

}  // namespace

ClassDesc2* GetOrnatrixHairDesc() {
    static StandInDesc<OrnatrixHairObject> desc("OrnatrixHair", ORNATRIX_HAIR_CLASS_ID);
    return &desc;
}

ClassDesc2* GetOrnatrixMeshHairDesc() {
    static StandInDesc<OrnatrixMeshHair> desc("OrnatrixMeshHair", ORNATRIX_MESH_HAIR_CLASS_ID);
    return &desc;
}

OrnatrixHair::OrnatrixHair(ClassDesc2* cd) : BlockOwner(cd) {}

void OrnatrixHair::useStrands(std::vector<OrnaStrand> strands, const Mesh* distributionMesh) {
    // From here on Eval leaves the strands alone and still updates width, map and curve.
    fixed_ = true;
    setStrands(std::move(strands), distributionMesh);
}

void OrnatrixHair::grow(TimeValue t) {
    INode* source = nullptr;
    int strands = 0, points = 0, varied = 0;
    float length = 0;
    Interval valid = FOREVER;
    pblock_->GetValue(ox_sourceNode, t, source, valid);
    pblock_->GetValue(ox_strands, t, strands, valid);
    pblock_->GetValue(ox_points, t, points, valid);
    pblock_->GetValue(ox_length, t, length, valid);
    pblock_->GetValue(ox_varied, t, varied, valid);
    // Kept in a member because its address goes to setStrands below; a local mesh would be gone
    // when readers follow the pointer.
    source_ = meshOfNode(source, t);
    std::vector<OrnaStrand> out;
    for (GrownStrand& g : growStrands(source_, strands, points, length, varied != 0)) {
        OrnaStrand s;
        // Third axis of the root frame: with the normal along z and the tangent along x it points
        // along y.
        Point3 bitangent = CrossProd(g.normal, g.tangent);
        s.transform = Matrix3(g.tangent, bitangent, g.normal, g.root);
        s.points = std::move(g.local);
        // Sized from s.points, since g.local has just been moved from. The whole strand takes the
        // root's texture coordinates.
        s.uvws.assign(s.points.size(), g.rootUVW);
        s.face = std::uint32_t(g.face);
        out.push_back(std::move(s));
    }
    // Without a source node there is no distribution mesh to report, even though source_ exists.
    setStrands(std::move(out), source ? &source_ : nullptr);
}

ObjectState OrnatrixHair::Eval(TimeValue t) {
    evaluations_.push_back(t);
    Interval valid = FOREVER;
    float tip = 1;
    Texmap* map = nullptr;
    pblock_->GetValue(ox_width, t, width, valid);
    pblock_->GetValue(ox_widthMap, t, map, valid);
    pblock_->GetValue(ox_tipWidth, t, tip, valid);
    widthTexmap = map;
    // A tip factor of 1 leaves the width constant, so no curve is published. A tip of 0.25 gives
    // the points (0, 1) and (1, 0.25), hence 0.625 of the width at mid-strand.
    if (tip != 1.0f) {
        curve_ = OrnaCurveDiagramData{2, {0, 1}, {1, tip}};
        widthCurve = &curve_;
    } else {
        // Drops the pointer an earlier evaluation may have set, or the old taper would stay in
        // force.
        widthCurve = nullptr;
    }
    if (!fixed_)
        grow(t);
    return ObjectState(this);
}

ReferenceTarget* OrnatrixHair::Clone(RemapDir& remap) {
    // Creating through the descriptor yields the same concrete class as this object, which the
    // base class cannot name itself.
    auto* copy = static_cast<OrnatrixHair*>(cd_->Create(FALSE));
    // The auto-made block of the copy gives way to a clone of this one.
    copy->ReplaceReference(0, remap.CloneRef(pblock_));
    BaseClone(this, copy, remap);
    return copy;
}

// The result is a void pointer, so it must already be the exact base the caller will cast it to;
// each cast selects that subobject.
void* OrnatrixHairObject::GetInterface(ULONG id) {
    if (id == ORNATRIX_STRAND_INTERFACE)
        return static_cast<OrnatrixStrandInterface*>(this);
    if (id == ORNATRIX_WIDTH_INTERFACE && answerWidth)
        return static_cast<OrnatrixWidthInterface*>(this);
    return OrnatrixHair::GetInterface(id);
}

}  // namespace outside
