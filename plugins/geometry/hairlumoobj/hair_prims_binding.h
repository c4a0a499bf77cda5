// The binding to the hair primitives library HairLumoPrims2010: loaded by name when a render
// has host hair, its eight entry points resolved by name (all required), three of them called,
// freed after the render. A failed load is never tried again in the process.
#pragma once

#include <windows.h>

#include <outside/hair_prims.h>

namespace hairlumo {

inline constexpr const char* kHairPrimsLibrary = "HairLumoPrims2010.dll";

class HairPrimsBinding {
  public:
    static HairPrimsBinding& instance();

    // True when the library is usable; loads it the first time.
    bool load();
    // Frees a loaded library; after a failed load it changes nothing.
    void unload();

    // Each makes sure of the library first, and does nothing (or gives null) without it.
    void setDRA(const char* path);
    LumoUtils::LumoRenderInstance* createStatic(unsigned hairIndex, const HairInstanceProps* props,
                                                unsigned hasMtl);
    LumoUtils::LumoRenderInstance* createMoving(unsigned hairIndex, const HairInstanceProps* props,
                                                unsigned hasMtl);

    bool loaded() const { return loaded_; }
    bool failed() const { return failed_; }
    int loadAttempts() const { return attempts_; }
    // Back to the start, for tests: unloads and forgets a failure.
    void reset();

  private:
    static constexpr int kEntries = 8;
    HMODULE module_ = nullptr;
    FARPROC entries_[kEntries] = {};
    bool loaded_ = false;
    bool failed_ = false;
    int attempts_ = 0;
};

}  // namespace hairlumo
