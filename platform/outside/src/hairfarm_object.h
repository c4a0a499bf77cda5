// The Hair Farm object of the stand-in: several hair objects grown on one source mesh node,
// each with its own length and, optionally, its own material; map channels numbered as the
// host's (0 vertex colour, 1 the first texture channel). It answers the Hair Farm interface,
// has no render mesh and records when it is evaluated.
#pragma once

#include <host/block_owner.h>
#include <host/object.h>

#include "outside/hairfarm.h"
#include "strand_growth.h"

namespace outside {

enum HairFarmParamID {
    hf_sourceNode,
    hf_hairObjects,
    hf_strands,
    hf_segments,
    hf_length,
    hf_thickness,
    hf_tipThickness,
    hf_channels,
    hf_materials
};

ClassDesc2* GetHairFarmDesc();
constexpr Class_ID HAIRFARM_OBJECT_CLASS_ID(0x3dd62a1f, 0x6d1a4c77);

class HairFarmObject : public host::BlockOwner<GeomObject>, public HairFarmInterface {
  public:
    HairFarmObject();

    ObjectState Eval(TimeValue t) override;
    Interval ObjectValidity(TimeValue t) override { return Interval(t, t); }
    Mesh* GetRenderMesh(TimeValue, INode*, BOOL& needDelete) override {
        needDelete = FALSE;
        return nullptr;
    }
    using BlockOwner::GetInterface;
    BaseInterface* GetInterface(Interface_ID id) override;
    ReferenceTarget* Clone(RemapDir& remap) override;

    int getHairObjectCount() override { return static_cast<int>(hair_.size()); }
    int getStrandCount(int h) override;
    int getStrandSegmentCount(int h, int s) override;
    void getSegment(int h, int s, int g, HairFarmSegment* out) override;
    Mtl* getHairObjectMaterial(int h) override;
    int getMapChannelCount(int h) override;
    void getStrandUV(float out[2], int h, int s, int channel) override;
    float getStrandW(int h, int s, int g, float position, int channel) override;

    const std::vector<TimeValue>& evaluations() const { return evaluations_; }
    // A test's hair object whose strand `s` answers no segment query (the record is left as
    // the caller had it).
    int silentStrand = -1;

  private:
    struct HairObject {
        std::vector<std::vector<Point3>> points;  // per strand, root first, object space
        std::vector<Point3> uvw;                  // per strand, channel 1
        float thickness = 0, tipThickness = 0;
    };
    const std::vector<Point3>* strand(int h, int s) const;

    std::vector<HairObject> hair_;
    int channels_ = 2;
    std::vector<TimeValue> evaluations_;
};

}  // namespace outside
