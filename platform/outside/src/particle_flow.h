// The stand-in's Particle Flow objects. A source is what a scene lists: it is a particle system
// and has no mesh. A group holds particles at the world positions of its block's table and names
// the source's node as its system; its container answers both read channels.
#pragma once

#include <vector>

#include <host/block_owner.h>

#include "outside/particleflow.h"

namespace outside {

constexpr Class_ID PF_SOURCE_CLASS_ID(0x4f2a1c37, 0x1b6d5e90);
constexpr Class_ID PF_GROUP_CLASS_ID(0x4f2a1c38, 0x1b6d5e90);

enum ParticleGroupParamID { pg_system, pg_positions };

ClassDesc2* GetParticleFlowSourceDesc();
ClassDesc2* GetParticleGroupDesc();

// Neither kind of object has a surface: the renderer and the viewport see nothing of them.
template <class Base>
class ParticleFlowObject : public Base {
  public:
    using Base::Base;
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    RefResult NotifyRefChanged(Interval, ReferenceTarget*, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }
};

class ParticleFlowSource : public ParticleFlowObject<Object> {
  public:
    Class_ID ClassID() override { return PF_SOURCE_CLASS_ID; }
    void GetClassName(MSTR& name) override { name = "PF Source"; }
    BOOL IsParticleSystem() override { return TRUE; }
};

class ParticleFlowGroup : public ParticleFlowObject<host::BlockOwner<Object>>, IParticleGroup {
  public:
    ParticleFlowGroup();
    ParticleFlowGroup(INode* system, const std::vector<Point3>& positions);

    using BlockOwner::GetInterface;
    BaseInterface* GetInterface(Interface_ID id) override {
        return id == PARTICLEGROUP_INTERFACE ? static_cast<IParticleGroup*>(this)
                                             : BlockOwner::GetInterface(id);
    }
    // The particles now, as the group's block holds them.
    void setPositions(const std::vector<Point3>& positions);
    // A group whose container is not made yet, or whose container lacks a channel.
    bool hasContainer = true;
    void setChannels(bool amount, bool positions) {
        container_.hasAmount = amount;
        container_.hasPositions = positions;
    }

  private:
    struct Container : IObject, IParticleChannelAmountR, IParticleChannelPoint3R {
        BaseInterface* GetInterface(Interface_ID id) override {
            if (id == PARTICLECHANNELAMOUNTR_INTERFACE && hasAmount)
                return static_cast<IParticleChannelAmountR*>(this);
            if (id == PARTICLECHANNELPOSITIONR_INTERFACE && hasPositions)
                return static_cast<IParticleChannelPoint3R*>(this);
            return nullptr;
        }
        int Count() override { return static_cast<int>(positions.size()); }
        const Point3& GetValue(int index) override { return positions[std::size_t(index)]; }

        std::vector<Point3> positions;
        bool hasAmount = true, hasPositions = true;
    };
    INode* GetParticleSystem() override;
    // Read from the block each time, so the channels follow what the block holds now.
    IObject* GetParticleContainer() override;

    Container container_;
};

}  // namespace outside
