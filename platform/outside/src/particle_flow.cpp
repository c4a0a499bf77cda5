/*
 * Describes two object classes to the host and gives a group access to its particles. Each
 * descriptor creates one of the classes, and a group keeps its system node and positions in a
 * parameter block rather than in plain members. setPositions writes the position table, and
 * GetParticleContainer copies it into the group's single container when asked. The returned
 * container therefore belongs to the group and is refilled by the next call.
 */
#include "particle_flow.h"

#include <host/interface.h>

namespace outside {

namespace {

class ParticleFlowSourceDesc : public ClassDesc2 {
  public:
    int IsPublic() override { return 1; }
    Animatable* Create(BOOL) override { return new ParticleFlowSource; }
    const char* ClassName() override { return "PF Source"; }
    const char* InternalName() override { return "PFSource"; }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    Class_ID ClassID() override { return PF_SOURCE_CLASS_ID; }
    const char* Category() override { return "Particle Systems"; }
};

class ParticleGroupDesc : public ClassDesc2 {
  public:
    int IsPublic() override { return 0; }
    Animatable* Create(BOOL) override { return new ParticleFlowGroup; }
    const char* ClassName() override { return "ParticleGroup"; }
    const char* InternalName() override { return "ParticleGroup"; }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    Class_ID ClassID() override { return PF_GROUP_CLASS_ID; }
    const char* Category() override { return "Particle Systems"; }
};

// Built during static initialisation, which is why the descriptor comes from a function: its local
// static is constructed on first call, whatever the order of the globals.
ParamBlockDesc2 particleGroupParams(0, "ParticleGroupParams", 0, GetParticleGroupDesc(),
                                    P_AUTO_CONSTRUCT, 0,
                                    {
                                        Param(pg_system, "system", TYPE_INODE, 0, 0),
                                        Param(pg_positions, "positions", TYPE_POINT3_TAB, 0, 0),
                                    });

}  // namespace

ClassDesc2* GetParticleFlowSourceDesc() {
    static ParticleFlowSourceDesc desc;
    return &desc;
}

ClassDesc2* GetParticleGroupDesc() {
    static ParticleGroupDesc desc;
    return &desc;
}

ParticleFlowGroup::ParticleFlowGroup() : ParticleFlowObject(GetParticleGroupDesc()) {}

ParticleFlowGroup::ParticleFlowGroup(INode* system, const std::vector<Point3>& positions)
    : ParticleFlowGroup() {
    pblock_->SetValue(pg_system, 0, system);
    setPositions(positions);
}

void ParticleFlowGroup::setPositions(const std::vector<Point3>& positions) {
    // Sizing the table first gives each index below a slot and drops leftovers when the new list
    // is shorter.
    pblock_->SetCount(pg_positions, static_cast<int>(positions.size()));
    for (std::size_t i = 0; i < positions.size(); ++i)
        pblock_->SetValue(pg_positions, 0, positions[i], static_cast<int>(i));
}

INode* ParticleFlowGroup::GetParticleSystem() {
    INode* system = nullptr;
    Interval valid = FOREVER;
    pblock_->GetValue(pg_system, 0, system, valid);
    return system;
}

IObject* ParticleFlowGroup::GetParticleContainer() {
    if (!hasContainer)
        return nullptr;
    const TimeValue t = GetCOREInterface()->GetTime();
    const int n = pblock_->Count(pg_positions);
    // Resizing may reallocate, so a reference obtained earlier through the container's GetValue
    // must not be kept across this call.
    container_.positions.resize(std::size_t(n));
    Interval valid = FOREVER;
    for (int i = 0; i < n; ++i)
        pblock_->GetValue(pg_positions, t, container_.positions[std::size_t(i)], valid, i);
    return &container_;
}

}  // namespace outside
