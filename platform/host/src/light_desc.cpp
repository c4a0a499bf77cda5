/*
 * Refreshes a render-time light descriptor by evaluating its node at the given time, asking the
 * light found there for its state and caching both transforms; without a node or a light it
 * returns 0 and changes nothing.
 */
#include "host/light_desc.h"

#include "host/inode.h"
#include "host/lights.h"

int ObjLightDesc::Update(TimeValue t, const RendContext&, RenderGlobalContext*, BOOL, BOOL) {
    if (!inode)
        return 0;
    auto* light = dynamic_cast<GenLight*>(inode->EvalWorldState(t).obj);
    if (!light)
        return 0;
    Interval valid = FOREVER;
    light->EvalLightState(t, valid, &ls);
    lightToWorld = inode->GetObjTMAfterWSM(t);
    worldToLight = Inverse(lightToWorld);
    ls.tm = lightToWorld;
    // The first row's length stands for all three axes: a row of (2, 0, 0) gives 2.
    uniformScale = lightToWorld.GetRow(0).Length();
    affectDiffuse = ls.affectDiffuse;
    affectSpecular = ls.affectSpecular;
    ambientOnly = ls.ambientOnly;
    return 1;
}
