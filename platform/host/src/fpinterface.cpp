#include "host/fpinterface.h"

#include <cstring>

const FPPropertyDef* FPInterfaceDesc::FindProperty(const char* name) const {
    for (const FPPropertyDef& p : props)
        if (name && std::strcmp(p.internal_name, name) == 0)
            return &p;
    return nullptr;
}

const FPPropertyDef* FPInterfaceDesc::FindProperty(FunctionID id) const {
    for (const FPPropertyDef& p : props)
        if (p.getter_ID == id || p.setter_ID == id)
            return &p;
    return nullptr;
}

FPStatus FPInterface::Invoke(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) {
    if (FPInterfaceDesc* desc = GetDesc())
        if (const FPPropertyDef* prop = desc->FindProperty(fid))
            if (prop->setter_ID == fid) {
                if (!p || p->Count() < 1 || p->params[0].type != prop->type)
                    return FPS_FAIL;
                if (prop->type == TYPE_INODE_TAB && !p->params[0].n_tab)
                    return FPS_FAIL;
            }
    return _dispatch_fn(fid, t, result, p);
}

namespace host {

FPStatus GetProperty(FPInterface* fpi, const char* name, FPValue& out, TimeValue t) {
    const FPPropertyDef* prop =
        fpi && fpi->GetDesc() ? fpi->GetDesc()->FindProperty(name) : nullptr;
    if (!prop)
        return FPS_NO_SUCH_FUNCTION;
    return fpi->Invoke(prop->getter_ID, t, out, nullptr);
}

FPStatus SetProperty(FPInterface* fpi, const char* name, const FPValue& value, TimeValue t) {
    const FPPropertyDef* prop =
        fpi && fpi->GetDesc() ? fpi->GetDesc()->FindProperty(name) : nullptr;
    if (!prop)
        return FPS_NO_SUCH_FUNCTION;
    FPParams p;
    p.params.push_back(value);
    FPValue ignored;
    return fpi->Invoke(prop->setter_ID, t, ignored, &p);
}

}  // namespace host
