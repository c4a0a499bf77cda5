/*
 * Inserts one helper node above the Ornatrix hair node for a render and puts the hierarchy back
 * afterwards. For the same span ornaCurveEvaluator points at the curve function of Ornatrix's core
 * library, if that is loaded. The helper's geometry reads the hair through readOrnatrixHair when a
 * render instance asks for it.
 */
#include "lumoornatrixmod.h"

#include <outside/ornatrix.h>

#include "ornatrix_reader.h"

namespace LumoUtils {

Class_ID LumoOrnatrixMod::InputType() {
    return ORNATRIX_HAIR_CLASS_ID;
}

void LumoOrnatrixMod::beforeRender() {
    // Looked up, never loaded: Ornatrix loads its core library itself.
    if (HMODULE core = GetModuleHandleA(kOrnaCoreModule))
        ornaCurveEvaluator =
            reinterpret_cast<OrnaCurveEvalFn>(GetProcAddress(core, kOrnaCurveEvalExport));
}

void LumoOrnatrixMod::afterRender() {
    // The pointer leads into a library that may be unloaded between renders, so it is dropped here
    // and looked up anew each time.
    ornaCurveEvaluator = nullptr;
}

void LumoOrnatrixMod::insertHelpers(INode* carrier, Interface* ip) {
    Object* geom = newGeometry(LUMOORNATRIXGEOM_CLASS_ID, carrier, 0);
    if (!geom)
        return;
    INode* helper = ip->CreateObjectNode(geom);
    helperNode = helper;
    helper->CopyProperties(carrier);
    helper->SetMtl(carrier->GetMtl());
    // The helper takes the hair node's place in the hierarchy; the hair node becomes its child.
    INode* parent = carrier->GetParentNode();
    carrier->Detach(0, 1);
    helper->AttachChild(carrier, 1);
    if (parent)
        parent->AttachChild(helper, 1);
}

// Without a helper, as when its geometry could not be made, there is nothing to restore.
void LumoOrnatrixMod::removeHelpers(Interface* ip) {
    if (!helperNode)
        return;
    if (helperNode->NumberOfChildren() > 0) {
        INode* parent = helperNode->GetParentNode();
        INode* child = helperNode->GetChildNode(0);
        // Undoes insertHelpers before the helper is deleted: the hair node is freed from it and
        // returns to the helper's parent, or stays at the top level when there was none.
        helperNode->Detach(0, 1);
        child->Detach(0, 1);
        if (parent)
            parent->AttachChild(child, 1);
    }
    ip->DeleteNode(helperNode, TRUE, FALSE);
    helperNode = nullptr;
}

bool LumoOrnatrixGeom::readHair(LumoRenderInstance&, Object* evaluated, HairBuffer& out,
                                TimeValue t, const Matrix3& tm) {
    return readOrnatrixHair(evaluated, wFlag, out, t, tm);
}

}  // namespace LumoUtils
