/*
 * Collects the lights of a render and answers which surfaces each one lights or takes shadows
 * from. add() comes first, then resolveExclusions() once render ids are set, then update() for
 * each frame; clear() ends the render. Lights and shadows are decided on sorted render ids, so no
 * scene node is visited per query.
 */
#include "render_lights.h"

#include <algorithm>

#include "host/exclusion.h"
#include "host/inode.h"
#include "host/lights.h"
#include "host_lights.h"
#include "lumocore/ray.h"

namespace LumoUtils {

namespace {

// A group head stands for its children.
void collectIDs(INode* node, std::vector<int>& ids) {
    // Groups inside groups are followed down; a head's own id is not recorded.
    if (!node)
        return;
    if (node->IsGroupHead()) {
        for (int i = 0; i < node->NumberOfChildren(); ++i)
            collectIDs(node->GetChildNode(i), ids);
        return;
    }
    if (node->GetRenderID() >= 0)
        ids.push_back(node->GetRenderID());
}

}  // namespace

bool RenderLights::add(INode* node, TimeValue t, RenderGlobalContext& globals) {
    auto* genLight = node ? dynamic_cast<GenLight*>(node->EvalWorldState(t).obj) : nullptr;
    // A light that is switched off lights nothing, whoever made it.
    if (!genLight || !genLight->GetUseLight())
        return false;
    Entry e;
    e.node = node;
    if (ObjLightDesc* desc = genLight->CreateLightDesc(&globals, node, FALSE)) {
        e.light = dynamic_cast<LumoRenderLight*>(desc->GetInterface(LUMO_RENDER_LIGHT_INTERFACE));
        if (!e.light) {
            // The descriptor has no entry yet, so clear() would not reach it and it is deleted
            // here.
            desc->DeleteThis();
            return false;
        }
        e.desc = desc;
    } else {
        e.own = makeHostLight(node, t);
        if (!e.own)
            return false;
        e.light = e.own.get();
    }
    // Moving the entry hands over own without moving the light it points to, so e.light stays
    // valid.
    entries_.push_back(std::move(e));
    return true;
}

void RenderLights::resolveExclusions() {
    for (Entry& e : entries_) {
        auto* genLight = dynamic_cast<GenLight*>(e.node->EvalWorldState(0).obj);
        ExclList* list = genLight ? genLight->GetExclList() : nullptr;
        if (!list)
            continue;
        e.include = list->TestFlag(NT_INCLUDE) != 0;
        e.shadows = list->TestFlag(NT_AFFECT_SHADOWCAST) != 0;
        // Emptied first, so the call can be repeated after a list has changed.
        e.listed.clear();
        for (int i = 0; i < list->Count(); ++i)
            collectIDs((*list)[i], e.listed);
        // ListedIn() searches by halves and needs this order.
        std::sort(e.listed.begin(), e.listed.end());
    }
}

void RenderLights::update(TimeValue t, const RendContext& rc, RenderGlobalContext& globals) {
    for (Entry& e : entries_)
        if (e.desc)
            e.desc->Update(t, rc, &globals, TRUE, TRUE);
}

void RenderLights::clear() {
    for (Entry& e : entries_)
        if (e.desc)
            e.desc->DeleteThis();
    entries_.clear();
}

bool RenderLights::listedIn(const Entry& e, int renderID) const {
    return std::binary_search(e.listed.begin(), e.listed.end(), renderID);
}

bool RenderLights::lights(int i, int renderID) const {
    const Entry& e = entries_[std::size_t(i)];
    if (!e.include && e.listed.empty())
        return true;
    // An exclude list {4} refuses id 4 and lights id 7; an include list {4} does the reverse. An
    // empty include list lights nothing.
    return listedIn(e, renderID) == e.include;
}

bool RenderLights::castsShadow(const LumoRenderLight* light, const HitRecord& hit) const {
    // Listed ids are never negative, so a hit without a node counts as unlisted.
    const int renderID = hit.nodeInfo ? hit.nodeInfo->renderID : -1;
    // A light that isn't held here falls through to the end and takes shadows from everything.
    for (const Entry& e : entries_)
        if (e.light == light)
            return !e.shadows || (!e.include && e.listed.empty()) ||
                   listedIn(e, renderID) == e.include;
    return true;
}

}  // namespace LumoUtils
