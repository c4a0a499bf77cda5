#include "lumofur_classdesc.h"

#include <plugin_entry.h>

#include "lumofur.h"

Animatable* LumoFurClassDesc::Create(BOOL) {
    return new LumoFur;
}

// The creation mode that places fur on the selected node comes with the fur object's
// creation; until then the create button starts and ends nothing.
int LumoFurClassDesc::BeginCreate(Interface*) {
    return 1;
}
int LumoFurClassDesc::EndCreate(Interface*) {
    return 1;
}

BOOL LumoFurClassDesc::OkToCreate(Interface* ip) {
    if (!ip || ip->GetSelNodeCount() != 1)
        return 0;
    INode* node = ip->GetSelNode(0);
    Object* object = node ? node->GetObjectRef() : nullptr;
    if (!object)
        return 0;  // a node without an object has nothing to grow on
    ObjectState os = object->Eval(ip->GetTime());
    if (!os.obj || os.obj->SuperClassID() != GEOMOBJECT_CLASS_ID)
        return 0;
    return os.obj->ClassID() == LUMOFUR_CLASS_ID ? 0 : 1;
}

HINSTANCE LumoFurClassDesc::HInstance() {
    return hInstance;
}

ClassDesc2* GetLumoFurDesc() {
    // Built on first use, so the block descriptors that name it can do so from their own
    // static initialisers.
    static LumoFurClassDesc desc;
    return &desc;
}

static ClassDesc* furClassDesc() {
    return GetLumoFurDesc();
}
LUMO_PLUGIN_CLASSES(furClassDesc)
