// The stand-in's Particle Flow objects. A source is what a scene lists: it is a particle system
// and has no mesh. A group holds particles at world positions from a Point3 table and names the
// source's node as its system; its container answers both read channels.
#pragma once

#include <utility>
#include <vector>

#include "outside/particleflow.h"

namespace outside {

constexpr Class_ID PF_SOURCE_CLASS_ID(0x4f2a1c37, 0x1b6d5e90);
constexpr Class_ID PF_GROUP_CLASS_ID(0x4f2a1c38, 0x1b6d5e90);

class ParticleFlowObject : public Object {
  public:
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    RefResult NotifyRefChanged(Interval, ReferenceTarget*, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }
};

class ParticleFlowSource : public ParticleFlowObject {
  public:
    Class_ID ClassID() override { return PF_SOURCE_CLASS_ID; }
    BOOL IsParticleSystem() override { return TRUE; }
};

class ParticleFlowGroup : public ParticleFlowObject, IParticleGroup {
  public:
    ParticleFlowGroup(INode* system, std::vector<Point3> positions)
        : system_(system), container_(std::move(positions)) {}

    Class_ID ClassID() override { return PF_GROUP_CLASS_ID; }
    using ParticleFlowObject::GetInterface;
    BaseInterface* GetInterface(Interface_ID id) override {
        return id == PARTICLEGROUP_INTERFACE ? static_cast<IParticleGroup*>(this)
                                             : ParticleFlowObject::GetInterface(id);
    }

    void setPositions(std::vector<Point3> positions) {
        container_.positions = std::move(positions);
    }
    // A group whose container is not made yet, or whose container lacks a channel.
    bool hasContainer = true;
    void setChannels(bool amount, bool positions) {
        container_.hasAmount = amount;
        container_.hasPositions = positions;
    }

  private:
    struct Container : IObject, IParticleChannelAmountR, IParticleChannelPoint3R {
        explicit Container(std::vector<Point3> p) : positions(std::move(p)) {}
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
    INode* GetParticleSystem() override { return system_; }
    IObject* GetParticleContainer() override { return hasContainer ? &container_ : nullptr; }

    INode* system_;
    Container container_;
};

}  // namespace outside
