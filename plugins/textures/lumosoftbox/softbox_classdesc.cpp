/*
 * Ties the texture's names, ids, browser images and factory into one descriptor, built on first
 * use and shared by GetSoftboxDesc's callers.
 */
#include "resource.h"
#include "softbox.h"

namespace {
Animatable* createSoftbox() {
    return new Softbox;
}
}  // namespace

SoftboxClassDesc::SoftboxClassDesc()
    : SkeletonClassDesc({"LumoSoftbox", "SoftBox", "", TEXMAP_CLASS_ID, SOFTBOX_CLASS_ID,
                         IDB_BROWSER_IMAGE, IDB_BROWSER_MASK, &createSoftbox}) {}

SoftboxClassDesc* GetSoftboxDesc() {
    static SoftboxClassDesc desc;
    return &desc;
}
