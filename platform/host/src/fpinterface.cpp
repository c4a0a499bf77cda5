#include "host/fpinterface.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "host/classdesc.h"

namespace {

std::mutex publishedMutex;
std::vector<FPInterfaceDesc*>& published() {
    static std::vector<FPInterfaceDesc*> descs;
    return descs;
}

}  // namespace

FPInterfaceDesc::FPInterfaceDesc(Interface_ID id, const char* internalName, int description,
                                 ClassDesc* cd, ULONG flags, std::vector<FPPropertyDef> props)
    : ID(id),
      internal_name(internalName),
      description(description),
      cd(cd),
      flags(flags),
      props(std::move(props)) {
    std::lock_guard<std::mutex> lock(publishedMutex);
    published().push_back(this);
}

FPInterfaceDesc::~FPInterfaceDesc() {
    std::lock_guard<std::mutex> lock(publishedMutex);
    auto& descs = published();
    descs.erase(std::remove(descs.begin(), descs.end(), this), descs.end());
}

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

namespace host {

FPInterface* FindPropertyInterface(Animatable* object, const char* name) {
    if (!object)
        return nullptr;
    std::vector<FPInterfaceDesc*> descs;
    {
        std::lock_guard<std::mutex> lock(publishedMutex);
        descs = published();
    }
    for (FPInterfaceDesc* desc : descs)
        if (desc->cd && desc->cd->ClassID() == object->ClassID() && desc->FindProperty(name))
            if (auto* fpi = dynamic_cast<FPInterface*>(object->GetInterface(desc->ID)))
                return fpi;
    return nullptr;
}

}  // namespace host
