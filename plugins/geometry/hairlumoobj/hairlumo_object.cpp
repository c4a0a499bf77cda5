/*
 * Serves one helper object during a render. At frame begin the hair library is given the data
 * file's path and the host's hair interface is invoked to write that file; render instances come
 * from the same library binding, filled from the object's public fields. The flag `exported` is
 * shared by all these objects, so the first to begin a frame exports for the rest, and a frame end
 * allows the next export. Exceptions from the export call or from creating an instance are caught
 * here and shown in a message box.
 */
#include "hairlumo_object.h"

#include <exception>
#include <string>

#include <debug_print.h>
#include <lumocore/core.h>

#include "hair_prims_binding.h"
#include "resource.h"

namespace hairlumo {

bool exported = false;

namespace {

void messageBox(int text, int caption) {
    MessageBoxA(nullptr, GetString(text), GetString(caption), MB_OK);
}

}  // namespace

// Only the folder part counts. For "C:\one\two\f.dra" it is "C:\one\two\": the backslash at 2
// belongs to the root and is skipped, those at 6 and 10 give "C:\one" and "C:\one\two". The
// closing backslash is what gets the deepest folder made.
bool makeFolders(const char* path) {
    char drive[_MAX_DRIVE], dir[_MAX_DIR];
    _splitpath(path, drive, dir, nullptr, nullptr);
    const std::string folder = std::string(drive) + dir;
    int seen = 0;
    for (std::size_t i = 0; i < folder.size(); ++i) {
        if (folder[i] != '\\' || ++seen < 2)
            continue;
        const std::string prefix = folder.substr(0, i);
        // CreateDirectoryA makes a single level, so parents must come first; a folder that exists
        // already is passed over.
        if (_access(prefix.c_str(), 0) != 0 && !CreateDirectoryA(prefix.c_str(), nullptr))
            return false;
    }
    return true;
}

const char* draPath() {
    static char path[_MAX_PATH];
    static bool built = false, fits = false;
    if (!built) {
        // Set before the outcome is known: a path that doesn't fit stays null for the whole
        // process.
        built = true;
        const char* dir = GetCOREInterface()->GetDir(HOST_PLUGCFG_DIR);
        // A path cut to the buffer would name another file: too long is no path at all.
        fits = LumoUtils::safeSnprintf(path, sizeof path, "%s\\lumohair.dra", dir) > 0;
    }
    if (!fits)
        return nullptr;
    makeFolders(path);
    return path;
}

int exportCount(Interface* ip) {
    // A null interface skips the loop. The first hair effect found decides, even when it has no
    // parameter block and so gives 5.
    for (int i = 0; ip && i < ip->NumEffects(); ++i)
        if (Effect* e = ip->GetEffect(i); e && e->ClassID() == HAIRFUR_EFFECT_CLASS_ID) {
            IParamBlock2* pb = e->GetParamBlockByID(0);
            return pb ? pb->GetInt(hairfur_effect_count, 0) : 5;
        }
    return 5;
}

bool exportHairDRA(const char* file, TimeValue t, int count) {
    LumoUtils::debugPrintf("ExportDRA via FP %s\n", file);
    // A missing interface and one of another type both end as null here.
    auto* fpi = dynamic_cast<FPInterface*>(GetCOREInterface(HAIRFUR_INTERFACE_ID));
    if (!fpi) {
        messageBox(IDS_NO_HAIR_INTERFACE, IDS_ERROR);
        return false;
    }
    FPParams p;
    p.params = {FPValue::String(file), FPValue::Int(t), FPValue::Int(count)};
    FPValue result;
    try {
        if (fpi->Invoke(HAIRFUR_EXPORT_DRA, t, result, &p) != FPS_OK) {
            messageBox(IDS_EXPORT_FAILED, IDS_ERROR);
            return false;
        }
    } catch (...) {
        messageBox(IDS_EXPORT_EXCEPTION, IDS_EXCEPTION);
        return false;
    }
    return true;
}

}  // namespace hairlumo

HairLumoObject::HairLumoObject() {
    InitializeCriticalSection(&lock_);
}

HairLumoObject::~HairLumoObject() {
    DeleteCriticalSection(&lock_);
}

void* HairLumoObject::GetInterface(ULONG id) {
    LumoUtils::debugPrintf("HairLumoObject::GetInterface\n");
    // The cast matters: with two base classes the renderer's part lies at its own address, and a
    // bare `this` turned into void* would point at the wrong one.
    if (id == LumoUtils::LUMO_RENDER_OBJECT_INTERFACE)
        return static_cast<LumoUtils::LumoRenderObject*>(this);
    return GeomObject::GetInterface(id);
}

void HairLumoObject::ReleaseInterface(ULONG id, void* object) {
    if (id != LumoUtils::LUMO_RENDER_OBJECT_INTERFACE)
        GeomObject::ReleaseInterface(id, object);
}

void HairLumoObject::SetReference(int i, ReferenceTarget* target) {
    // Null or a target that is no node clears hairNode.
    if (i == 0)
        hairNode = dynamic_cast<INode*>(target);
}

void HairLumoObject::GetWorldBoundBox(TimeValue, INode*, ViewExp*, Box3&) {
    LumoUtils::debugPrintf("HairLumoObject::GetWorldBoundBox\n");
}

void HairLumoObject::GetLocalBoundBox(TimeValue, INode*, ViewExp*, Box3&) {
    LumoUtils::debugPrintf("HairLumoObject::GetLocalBoundBox\n");
}

void HairLumoObject::GetDeformBBox(TimeValue, Box3&, Matrix3*, BOOL) {
    LumoUtils::debugPrintf("HairLumoObject::GetDeformBBox\n");
}

int HairLumoObject::init(const ObjectState& os, INode* node, LumoUtils::LumoCore* core) {
    LumoUtils::debugPrintf("HairLumoObject::init\n");
    return LumoRenderObject::init(os, node, core);
}

LumoUtils::LumoRenderInstance* HairLumoObject::newRenderInstance(INode* node,
                                                                 LumoUtils::LumoCore* core,
                                                                 int renderID) {
    LumoUtils::debugPrintf("[HairLumoObject::newRenderInstance]\n");
    // Filled by position, so the order must follow the struct's fields.
    HairInstanceProps props{
        flagA, flagB, {pointA.x, pointA.y, pointA.z}, {pointB.x, pointB.y, pointB.z}};
    auto& binding = hairlumo::HairPrimsBinding::instance();
    LumoUtils::LumoRenderInstance* inst = nullptr;
    // hairIndex must be set beforehand: its default of -1 would arrive as 4294967295.
    const unsigned index = unsigned(hairIndex), mtl = hasMtl ? 1u : 0u;
    if (core && core->isMotionBlur()) {
        try {
            inst = binding.createMoving(index, &props, mtl);
        } catch (...) {
            MessageBoxA(nullptr, GetString(IDS_MOVING_EXCEPTION), GetString(IDS_EXCEPTION), MB_OK);
            inst = nullptr;
        }
    } else {
        try {
            inst = binding.createStatic(index, &props, mtl);
        } catch (...) {
            MessageBoxA(nullptr, GetString(IDS_STATIC_EXCEPTION), GetString(IDS_EXCEPTION), MB_OK);
            inst = nullptr;
        }
    }
    if (inst)
        inst->init(this, node, core, renderID);
    return inst;
}

void HairLumoObject::deleteRenderInstance(LumoUtils::LumoRenderInstance* instance) {
    LumoUtils::debugPrintf("HairLumoObject::deleteRenderInstance\n");
    delete instance;
    LumoUtils::debugPrintf("[HairLumoObject::deleteRenderInstance] Render instance deleted.\n");
}

void HairLumoObject::renderBegin(TimeValue, LumoUtils::LumoCore*) {
    LumoUtils::debugPrintf("HairLumoObject::renderBegin\n");
}

void HairLumoObject::renderEnd(LumoUtils::LumoCore*) {
    LumoUtils::debugPrintf("HairLumoObject::renderEnd\n");
}

void HairLumoObject::frameBegin(TimeValue t, LumoUtils::LumoCore*) {
    LumoUtils::debugPrintf("HairLumoObject::frameBegin\n");
    if (hairlumo::exported)
        return;
    const char* path = hairlumo::draPath();
    if (!path) {
        LumoUtils::debugPrintf("HairLumoObject --- DRA path too long: not exported --- \n");
        return;
    }
    auto& binding = hairlumo::HairPrimsBinding::instance();
    // The library gets the path before the export runs, and keeps it if the export fails.
    binding.setDRA(path);
    const int count = hairlumo::exportCount(GetCOREInterface());
    EnterCriticalSection(&lock_);
    const bool ok = hairlumo::exportHairDRA(path, t, count);
    // After a failure the flag stays false, so the next object to begin the frame tries again and
    // shows its own message.
    if (ok)
        hairlumo::exported = true;
    LeaveCriticalSection(&lock_);
    LumoUtils::debugPrintf(ok ? "HairLumoObject --- DRA exported --- \n"
                              : "HairLumoObject --- DRA export failed --- \n");
}

void HairLumoObject::frameEnd(LumoUtils::LumoCore*) {
    LumoUtils::debugPrintf("HairLumoObject::frameEnd\n");
    // One object's frame end is enough to clear the flag for all.
    hairlumo::exported = false;
}
