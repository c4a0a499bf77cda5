/*
 * Keeps one library handle and its resolved entry points behind a small state: not loaded, loaded
 * or failed. The calls into the library go through load() first, which returns at once in the last
 * two states. unload() leads from loaded back to not loaded, so the next render can load again,
 * while a failure stays until reset().
 */
#include "hair_prims_binding.h"

#include <debug_print.h>

namespace hairlumo {

namespace {

// In this order; the index names the entry point below.
const char* const kEntryNames[] = {"createHairVoxelPrimitive",
                                   "createHairVoxelPrimitives",
                                   "createHairStaticRenderInstance",
                                   "importDRA",
                                   "setDRA",
                                   "createHairStaticRenderInstanceByID",
                                   "createHairMovingRenderInstanceByID",
                                   "releaseDRA"};
// Positions in kEntryNames and so in entries_; reordering the names means changing these too.
constexpr int kSetDRA = 4, kStaticByID = 5, kMovingByID = 6;

}  // namespace

HairPrimsBinding& HairPrimsBinding::instance() {
    static HairPrimsBinding binding;
    return binding;
}

bool HairPrimsBinding::load() {
    if (loaded_)
        return true;
    if (failed_)
        return false;
    // Counts real attempts only, since calls answered by the flags above have already returned.
    ++attempts_;
    // A bare name: the host's folders only, never the working directory.
    if (!module_)
        module_ = LoadLibraryA(kHairPrimsLibrary);
    if (!module_) {
        failed_ = true;
        return false;
    }
    LumoUtils::debugPrintf("%s\n", kHairPrimsLibrary);
    for (int i = 0; i < kEntries; ++i) {
        entries_[i] = GetProcAddress(module_, kEntryNames[i]);
        // One missing name fails the whole load, even a name that is not called here. Because
        // loaded_ stays false, the partly filled table is not used.
        if (!entries_[i]) {
            // The library stays mapped; it is not asked for anything.
            failed_ = true;
            return false;
        }
    }
    loaded_ = true;
    LumoUtils::debugPrintf("HairLumoPrims.dll - OK\n");
    return true;
}

void HairPrimsBinding::unload() {
    if (!loaded_)
        return;
    loaded_ = failed_ = false;
    FreeLibrary(module_);
    module_ = nullptr;
    // The addresses point into the library just freed, so they must not outlast it.
    for (FARPROC& e : entries_)
        e = nullptr;
}

void HairPrimsBinding::reset() {
    // Tests the handle and not loaded_, so that a library left mapped by a failed name lookup is
    // freed as well.
    if (module_)
        FreeLibrary(module_);
    module_ = nullptr;
    for (FARPROC& e : entries_)
        e = nullptr;
    loaded_ = failed_ = false;
    attempts_ = 0;
}

void HairPrimsBinding::setDRA(const char* path) {
    // A true load() guarantees that the entry is not null. The cast must match the library's real
    // signature, which GetProcAddress cannot check.
    if (load())
        reinterpret_cast<hairprims::SetDRAFn>(entries_[kSetDRA])(path);
}

LumoUtils::LumoRenderInstance* HairPrimsBinding::createStatic(unsigned hairIndex,
                                                              const HairInstanceProps* props,
                                                              unsigned hasMtl) {
    if (!load())
        return nullptr;
    return reinterpret_cast<hairprims::CreateByIDFn>(entries_[kStaticByID])(hairIndex, props,
                                                                            hasMtl);
}

LumoUtils::LumoRenderInstance* HairPrimsBinding::createMoving(unsigned hairIndex,
                                                              const HairInstanceProps* props,
                                                              unsigned hasMtl) {
    if (!load())
        return nullptr;
    return reinterpret_cast<hairprims::CreateByIDFn>(entries_[kMovingByID])(hairIndex, props,
                                                                            hasMtl);
}

}  // namespace hairlumo
