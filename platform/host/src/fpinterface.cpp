/*
 * Publishes descriptors of callable functions and properties, and checks calls against them before
 * they reach an object. Each descriptor adds itself to a shared, mutex-guarded list when built and
 * leaves it when destroyed. The lookups by object search that list for descriptors of the object's
 * class, then ask the object for the matching interface. Calls by name are turned into ids and go
 * through Invoke, which tests the arguments and then hands over to the object's own dispatch.
 */
#include "host/fpinterface.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>

#include "host/classdesc.h"

namespace {

std::mutex publishedMutex;
// A function-local static, because descriptors may be built during static initialisation in other
// source files. The list is complete before the first descriptor's constructor ends, so it also
// outlives static descriptors, whose destructors use it.
std::vector<FPInterfaceDesc*>& published() {
    static std::vector<FPInterfaceDesc*> descs;
    return descs;
}

}  // namespace

FPInterfaceDesc::FPInterfaceDesc(Interface_ID id, const char* internalName, int description,
                                 ClassDesc* cd, ULONG flags, std::vector<FPPropertyDef> props,
                                 std::vector<FPFunctionDef> functions)
    : ID(id),
      internal_name(internalName),
      description(description),
      cd(cd),
      flags(flags),
      props(std::move(props)),
      functions(std::move(functions)) {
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

// One id may serve as getter and setter, so either match counts. The first property in declaration
// order wins.
const FPPropertyDef* FPInterfaceDesc::FindProperty(FunctionID id) const {
    for (const FPPropertyDef& p : props)
        if (p.getter_ID == id || p.setter_ID == id)
            return &p;
    return nullptr;
}

const FPFunctionDef* FPInterfaceDesc::FindFunction(const char* name) const {
    for (const FPFunctionDef& f : functions)
        if (name && std::strcmp(f.internal_name, name) == 0)
            return &f;
    return nullptr;
}

const FPFunctionDef* FPInterfaceDesc::FindFunction(FunctionID id) const {
    for (const FPFunctionDef& f : functions)
        if (f.ID == id)
            return &f;
    return nullptr;
}

namespace {

// Whether one argument fits a declared parameter; an int argument stands for a float one, as
// scripts write whole numbers without a point.
bool argumentFits(const FPParamDef& def, const FPValue& v) {
    double number = 0;
    // Ranges include both ends and are compared as doubles. A NaN fails both comparisons, so a
    // parameter with a range refuses it.
    if (def.type == TYPE_FLOAT) {
        if (v.type != TYPE_FLOAT && v.type != TYPE_INT)
            return false;
        number = v.type == TYPE_FLOAT ? double(v.f) : double(v.i);
    } else if (def.type == TYPE_INT || def.type == TYPE_BOOL) {
        if (v.type != TYPE_INT && v.type != TYPE_BOOL)
            return false;
        number = v.i;
    } else {
        // Other types must match exactly and their range is not looked at. A node table must also
        // be present, so dispatch code need not test for null.
        return v.type == def.type && (def.type != TYPE_INODE_TAB || v.n_tab);
    }
    return !def.has_range || (number >= def.low && number <= def.high);
}

bool argumentsFit(const FPFunctionDef& f, const FPParams* p) {
    if (f.flags & FP_VAR_ARGS)
        return true;
    // A missing argument block counts as zero arguments, which fits a function without parameters.
    const int count = p ? p->Count() : 0;
    if (count != static_cast<int>(f.params.size()))
        return false;
    for (int i = 0; i < count; ++i)
        if (!argumentFits(f.params[std::size_t(i)], p->params[std::size_t(i)]))
            return false;
    return true;
}

}  // namespace

// An id that the descriptor does not know, or an interface without a descriptor, goes to dispatch
// unchecked, so dispatch must still refuse unknown ids.
FPStatus FPInterface::Invoke(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) {
    if (FPInterfaceDesc* desc = GetDesc()) {
        if (const FPFunctionDef* f = desc->FindFunction(fid))
            if (!argumentsFit(*f, p))
                return FPS_FAIL;
        if (const FPPropertyDef* prop = desc->FindProperty(fid))
            // A property whose getter and setter share one id is read by a call without
            // arguments.
            if (prop->setter_ID == fid && !(prop->getter_ID == fid && (!p || p->Count() == 0))) {
                // The value must have exactly the property's type: unlike a function argument, an
                // int is not taken for a float here.
                if (!p || p->Count() < 1 || p->params[0].type != prop->type)
                    return FPS_FAIL;
                if (prop->type == TYPE_INODE_TAB && !p->params[0].n_tab)
                    return FPS_FAIL;
            }
    }
    return _dispatch_fn(fid, t, result, p);
}

namespace host {

FPStatus GetProperty(FPInterface* fpi, const char* name, FPValue& out, TimeValue t) {
    const FPPropertyDef* prop =
        fpi && fpi->GetDesc() ? fpi->GetDesc()->FindProperty(name) : nullptr;
    if (!prop)
        return FPS_NO_SUCH_FUNCTION;
    // Passing no argument block is what makes Invoke treat a shared id as a read.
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

namespace {

// The object's published interface whose descriptor `has` the name.
template <typename Has>
FPInterface* findInterface(Animatable* object, Has has) {
    if (!object)
        return nullptr;
    std::vector<FPInterfaceDesc*> descs;
    {
        // Works on a copy so the lock is released before the object is asked. GetInterface may
        // build a descriptor on first use, and its constructor takes this same non-recursive
        // mutex.
        std::lock_guard<std::mutex> lock(publishedMutex);
        descs = published();
    }
    for (FPInterfaceDesc* desc : descs)
        if (desc->cd && desc->cd->ClassID() == object->ClassID() && has(*desc))
            if (auto* fpi = dynamic_cast<FPInterface*>(object->GetInterface(desc->ID)))
                return fpi;
    return nullptr;
}

}  // namespace

FPInterface* FindPropertyInterface(Animatable* object, const char* name) {
    return findInterface(object, [name](FPInterfaceDesc& d) { return d.FindProperty(name); });
}

FPInterface* FindFunctionInterface(Animatable* object, const char* name) {
    return findInterface(object, [name](FPInterfaceDesc& d) { return d.FindFunction(name); });
}

// The name must not be null, since the comparison builds a string_view from it.
FPInterface* FindInterfaceByName(Animatable* object, const char* interfaceName) {
    return findInterface(object, [interfaceName](FPInterfaceDesc& d) {
        return d.internal_name && std::string_view(d.internal_name) == interfaceName;
    });
}

FPStatus CallFunction(Animatable* object, const char* name, FPValue& result,
                      const std::vector<FPValue>& args, TimeValue t) {
    FPInterface* fpi = FindFunctionInterface(object, name);
    if (!fpi)
        return FPS_NO_SUCH_FUNCTION;
    FPParams p;
    p.params = args;
    // The id is looked up again in the interface's own descriptor, so GetDesc must return the
    // descriptor under which the function was found.
    return fpi->Invoke(fpi->GetDesc()->FindFunction(name)->ID, t, result, &p);
}

}  // namespace host
