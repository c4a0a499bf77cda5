// The host's own Hair and Fur: a modifier that grows straight hairs on its object's faces
// (the evaluated object becomes its hair-carrying output object, which still renders as the
// mesh below), a render effect that chooses how hair is rendered, and the function-publishing
// interface whose ExportDRA writes every hair modifier's strands to a hair data file.
//
// Hair data file ("DRA"), little-endian: "LDRA", version (uint32, 1), record count (uint32);
// then per record: strand count (uint32), points per strand (uint32), root radius (float32),
// and strand count x points x 3 float32 world-space points. Records come in the order the
// render bridge collects them: hair nodes by node pointer, each node's hair modifiers in its
// stack's order.
#pragma once

#include <string>
#include <vector>

#include "host/block_owner.h"
#include "host/fpinterface.h"
#include "host/interface.h"
#include "host/modifier.h"

constexpr Class_ID HAIRFUR_MOD_CLASS_ID(0x08d69a9a, 0x1c3bcf66);
constexpr Class_ID HAIRFUR_OUTPUT_CLASS_ID(0x3b206c9c, 0x6edf4fa0);
constexpr Class_ID HAIRFUR_EFFECT_CLASS_ID(0x3ae606b9, 0x141d4589);
constexpr Interface_ID HAIRFUR_INTERFACE_ID(0x4aa37035, 0x0f3a686d);
constexpr FunctionID HAIRFUR_EXPORT_DRA = 15;

// Modifier block 0.
enum HairFurModParam : ParamID {
    hairfur_count = 1,   // hairs on the object
    hairfur_length = 2,  // world units
    hairfur_radius = 3,  // root radius, world units
    hairfur_mtlOn = 71,  // whether the hair has a material of its own
    hairfur_mtl = 72,
    hairfur_flagA = 73,
    hairfur_pointA = 74,
    hairfur_flagB = 94,
    hairfur_pointB = 96,
};
// Effect block 0.
enum HairFurEffectParam : ParamID {
    hairfur_effect_mode = 9,    // 3: the current renderer renders the hair as geometry
    hairfur_effect_count = 13,  // points per exported strand
};

class HairFurModifier : public host::BlockOwner<Modifier> {
  public:
    HairFurModifier();
    ChannelMask ChannelsUsed() override { return GEOM_CHANNEL | TOPO_CHANNEL; }
    ChannelMask ChannelsChanged() override { return GEOM_CHANNEL; }
    Class_ID InputType() override { return defObjectClassID; }
    const char* GetObjectName() override { return "Hair and Fur"; }
    // The object becomes this context's output object, which carries the object below it.
    void ModifyObject(TimeValue t, ModContext& mc, ObjectState* os, INode* node) override;
    ReferenceTarget* Clone(RemapDir& remap) override {
        return cloneBlockInto(new HairFurModifier, remap);
    }

    // The hairs on `node`'s mesh at t: `points` points from each root along its face normal,
    // world space, strand after strand.
    std::vector<Point3> strands(INode* node, TimeValue t, int points);
};

// What a Hair and Fur modifier makes of its object: an object of the hair output class that
// renders, draws and converts as the object below.
class HairFurOutput : public GeomObject {
  public:
    Class_ID ClassID() override { return HAIRFUR_OUTPUT_CLASS_ID; }
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    RefResult NotifyRefChanged(Interval, ReferenceTarget*, PartID&, RefMessage) override {
        return REF_SUCCEED;
    }
    Mesh* GetRenderMesh(TimeValue t, INode* node, BOOL& needDelete) override;
    int CanConvertToType(Class_ID id) override { return input ? input->CanConvertToType(id) : 0; }
    Object* ConvertToType(TimeValue t, Class_ID id) override {
        return input ? input->ConvertToType(t, id) : nullptr;
    }
    int Display(TimeValue t, INode* node, ViewExp* vpt, int flags) override {
        return input ? input->Display(t, node, vpt, flags) : 0;
    }
    void GetLocalBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box) override;

    Object* input = nullptr;  // the object below the modifier at the last evaluation
};

class HairFurEffect : public host::BlockOwner<Effect> {
  public:
    HairFurEffect();
    ReferenceTarget* Clone(RemapDir& remap) override {
        return cloneBlockInto(new HairFurEffect, remap);
    }
};

ClassDesc2* GetHairFurModDesc();
ClassDesc2* GetHairFurEffectDesc();

namespace host {

// The hair interface, published as a core interface by registerBuiltinClasses. Function 15,
// ExportDRA (file name string, time int, points int): FPS_OK once the file is written,
// FPS_FAIL when it can't be (the file name is a Windows path, see win/files.h).
FPInterface* hairFurInterface();

// How the next exports go, for tests: as asked, failing, or throwing.
enum class HairExportFault { None, Fail, Throw };
void setHairExportFault(HairExportFault fault);
int hairExportCount();  // exports written since the program started

// Writes the scene's hair at t; false when the file can't be written.
bool exportHairDRA(Interface* ip, const std::string& localPath, TimeValue t, int points);

}  // namespace host
