// Particle Flow, the host's particle system, as the suite sees it: a source object that says it
// is a particle system, group objects whose particles belong to a source's node, and the
// library ParticleFlow.dll whose GetPFObject hands out an object's Particle Flow object. A
// group answers its interface by id; its container answers the amount and position channels.
#pragma once

#include <host/inode.h>
#include <host/object.h>

constexpr const char* kParticleFlowModule = "ParticleFlow.dll";
// The decorated export of Object* GetPFObject(Object*).
constexpr const char* kGetPFObjectExport = "?GetPFObject@@YAPEAVObject@@PEAV1@@Z";
using GetPFObjectFn = Object* (*)(Object*);

constexpr Interface_ID PARTICLEGROUP_INTERFACE(0x2c712d9f, 0x7bc54cb0);
constexpr Interface_ID PARTICLECHANNELAMOUNTR_INTERFACE(0x74f93b00, 0x1eb34500);
constexpr Interface_ID PARTICLECHANNELPOSITIONR_INTERFACE(0x74f93b06, 0x1eb34500);

// What particle channels are read from.
class IObject {
  public:
    virtual ~IObject() = default;
    virtual BaseInterface* GetInterface(Interface_ID id) = 0;
};

class IParticleGroup : public BaseInterface {
  public:
    Interface_ID GetID() override { return PARTICLEGROUP_INTERFACE; }
    // The node of the particle system the group's particles belong to.
    virtual INode* GetParticleSystem() = 0;
    // Null when the group holds no particles yet.
    virtual IObject* GetParticleContainer() = 0;
};

class IParticleChannelAmountR : public BaseInterface {
  public:
    Interface_ID GetID() override { return PARTICLECHANNELAMOUNTR_INTERFACE; }
    virtual int Count() = 0;
};

class IParticleChannelPoint3R : public BaseInterface {
  public:
    Interface_ID GetID() override { return PARTICLECHANNELPOSITIONR_INTERFACE; }
    // The world position of particle `index` (0 <= index < the amount).
    virtual const Point3& GetValue(int index) = 0;
};
