/*
 * Puts temporary helper nodes into the scene for the length of a render, one for each hair
 * modifier found. PreRender checks the renderer and the hair effect, collects the modifiers,
 * creates the helpers and loads the primitives library; PostRender deletes the helpers and unloads
 * it. The two callbacks share the node list that was registered as their parameter: the first
 * appends to it and the second empties it.
 */
#include <map>

#include <debug_print.h>
#include <lumorender/renderer.h>

#include "hair_prims_binding.h"
#include "hairlumo_object.h"

namespace {

// The renderer is recognised by an interface it answers, not by its class id.
bool rendererIsLumo(Interface* ip) {
    Renderer* r = ip->GetCurrentRenderer();
    return r && r->GetInterface(LumoUtils::LUMO_RENDER_SETTINGS_INTERFACE);
}

// The effect that hands the host's hair to this renderer: the first hair effect, in mode 3.
bool hairEffectAsksForUs(Interface* ip) {
    for (int i = 0; i < ip->NumEffects(); ++i)
        if (Effect* e = ip->GetEffect(i); e && e->ClassID() == HAIRFUR_EFFECT_CLASS_ID) {
            IParamBlock2* pb = e->GetParamBlockByID(0);
            // The first hair effect decides alone: if it is in mode 2, a second one in mode 3 is
            // not looked at.
            return pb && pb->GetInt(hairfur_effect_mode, 0) == 3;
        }
    return false;
}

// One hair modifier on one node, so a node with two such modifiers gives two records. The pointers
// are borrowed from the scene.
struct HairRecord {
    Modifier* modifier;
    LocalModData* localData;
    Mtl* material;
    INode* node;
};

std::vector<HairRecord> collectHair(Interface* ip, TimeValue t) {
    // Ordered by node pointer, each node once.
    std::map<INode*, std::vector<HairRecord>> byNode;
    for (INode* node : ip->SceneNodes()) {
        ObjectState os = node->EvalWorldState(t);
        // The test is on the evaluated object, so a node counts only when the result of its stack
        // is hair.
        if (!os.obj || os.obj->ClassID() != HAIRFUR_OUTPUT_CLASS_ID || !node->GetObjectRef())
            continue;
        auto& records = byNode[node];
        auto* stack = dynamic_cast<IDerivedObject*>(node->GetObjectRef());
        // Without a modifier stack the cast gives null and the node's list stays empty, adding
        // nothing to the result.
        for (int i = 0; stack && i < stack->NumModifiers(); ++i) {
            Modifier* m = stack->GetModifier(i);
            ModContext* mc = stack->GetModContext(i);
            if (m && mc && m->ClassID() == HAIRFUR_MOD_CLASS_ID)
                records.push_back({m, mc->localData, node->GetMtl(), node});
        }
    }
    std::vector<HairRecord> all;
    for (auto& [node, records] : byNode)
        all.insert(all.end(), records.begin(), records.end());
    return all;
}

}  // namespace

HairLumoRenderNotify::HairLumoRenderNotify() {
    LumoUtils::debugPrintf("HairLumoRenderNotify -- register\n");
    // The address of nodes_ is handed out here, so this object must stay in place while
    // registered. The destructor passes the same function, parameter and code to remove the entry.
    RegisterNotification(PreRender, &nodes_, NOTIFY_PRE_RENDER);
    RegisterNotification(PostRender, &nodes_, NOTIFY_POST_RENDER);
}

HairLumoRenderNotify::~HairLumoRenderNotify() {
    LumoUtils::debugPrintf("HairLumoRenderNotify -- unregister\n");
    UnRegisterNotification(PreRender, &nodes_, NOTIFY_PRE_RENDER);
    UnRegisterNotification(PostRender, &nodes_, NOTIFY_POST_RENDER);
}

HairLumoRenderNotify& TheHairLumoRenderNotify() {
    static HairLumoRenderNotify notify;
    return notify;
}

namespace {
// Registered when the library loads, unregistered when it goes.
HairLumoRenderNotify& registered = TheHairLumoRenderNotify();
}  // namespace

void HairLumoRenderNotify::PreRender(void* param, NotifyInfo* info) {
    LumoUtils::debugPrintf("HairLumoRenderNotify::PreRender\n");
    auto& table = *static_cast<std::vector<INode*>*>(param);
    Interface* ip = GetCOREInterface();
    if (!rendererIsLumo(ip) || !hairEffectAsksForUs(ip))
        return;
    // The render's own time comes with the notification; the current scene time is only the
    // fallback.
    const TimeValue t =
        info && info->callParam ? *static_cast<const TimeValue*>(info->callParam) : ip->GetTime();
    const std::vector<HairRecord> records = collectHair(ip, t);
    for (std::size_t j = 0; j < records.size(); ++j) {
        const HairRecord& r = records[j];
        auto* object = dynamic_cast<HairLumoObject*>(
            CreateInstance(GEOMOBJECT_CLASS_ID, HAIRLUMO_OBJECT_CLASS_ID));
        if (!object)
            continue;
        Mtl* material = nullptr;
        if (IParamBlock2* pb = r.modifier->GetParamBlockByID(0)) {
            object->flagA = pb->GetInt(hairfur_flagA, 0) != 0;
            object->flagB = pb->GetInt(hairfur_flagB, 0) != 0;
            object->pointA = pb->GetPoint3(hairfur_pointA, 0);
            object->pointB = pb->GetPoint3(hairfur_pointB, 0);
            // Only a material switched on in the modifier is passed on. If it is off or its slot
            // is empty, the helper gets none and hasMtl is false.
            if (pb->GetInt(hairfur_mtlOn, 0))
                material = pb->GetMtl(hairfur_mtl, 0);
        }
        // The index is the position in records, not a count of helpers: if creating record 1
        // fails, record 2 still gets index 2.
        object->hairIndex = int(j);
        object->hasMtl = material != nullptr;
        // Suspending the hold keeps the helper out of the user's undo record. Resume must pair
        // with Suspend, so both depend on the state read here.
        const bool holding = theHold.Holding() != 0;
        if (holding)
            theHold.Suspend();
        INode* helper = ip->CreateObjectNode(object);
        // With the source node's id, the helper's pixels are attributed to the node that carries
        // the hair.
        helper->SetGBufID(r.node->GetGBufID());
        helper->SetNodeTM(0, Matrix3());
        if (material)
            helper->SetMtl(material);
        // The helper renders as an ordinary node would.
        helper->SetRenderable(TRUE);
        // Ties the object to its source node, while the hold is still suspended so that this
        // change is not recorded either.
        object->ReplaceReference(0, r.node);
        if (holding)
            theHold.Resume();
        table.push_back(helper);
    }
    if (!records.empty())
        hairlumo::HairPrimsBinding::instance().load();
}

void HairLumoRenderNotify::PostRender(void* param, NotifyInfo*) {
    LumoUtils::debugPrintf("HairLumoRenderNotify::PostRender\n");
    auto& table = *static_cast<std::vector<INode*>*>(param);
    Interface* ip = GetCOREInterface();
    int deleted = 0;
    if (rendererIsLumo(ip) && !table.empty()) {
        for (INode* helper : table) {
            // Deletion is kept out of undo in the same way as creation; otherwise an undo could
            // bring a helper back.
            const bool holding = theHold.Holding() != 0;
            if (holding)
                theHold.Suspend();
            deleted += ip->DeleteNode(helper);
            if (holding)
                theHold.Resume();
        }
        // The pointers are dead now, and the next PreRender appends to this same list; any left
        // here would be deleted twice.
        table.clear();
        hairlumo::HairPrimsBinding::instance().unload();
    }
    LumoUtils::debugPrintf("Helper Nodes deleted: %i\n", deleted);
}
