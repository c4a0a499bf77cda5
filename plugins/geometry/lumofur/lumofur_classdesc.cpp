#include "lumofur_classdesc.h"

#include <plugin_entry.h>

#include "create_fur_mode.h"
#include "lumofur.h"

Animatable* LumoFurClassDesc::Create(BOOL) {
    return new LumoFur;
}

int LumoFurClassDesc::BeginCreate(Interface* ip) {
    if (!ip)
        return 1;
    ip->SuspendSetKeyMode();
    CreateFurMode& mode = TheCreateFurMode();
    mode.Begin(ip->GetSelNode(0), ip);
    ip->SetCommandMode(&mode);
    return 1;
}

int LumoFurClassDesc::EndCreate(Interface* ip) {
    if (!ip)
        return 1;
    ip->ResumeSetKeyMode();
    CreateFurMode& mode = TheCreateFurMode();
    mode.End(ip);
    ip->DeleteMode(&mode);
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
