/*
 * Puts both questions to the user before anything is created, so a refusal, like a null interface,
 * leaves the environment slot as it was.
 */
#include "sky_offer.h"

#include <windows.h>

#include <host/classdesc.h>
#include <host/interface.h>
#include <host/texmap.h>

#include "lumo_sky.h"

namespace LumoUtils {

Texmap* offerSkyForSun(Interface* ip) {
    if (!ip)
        return nullptr;
    if (MessageBoxA(nullptr, "Would you like to automatically add a LumoSky environment map?",
                    "Lumo Sun", MB_YESNO) != IDYES)
        return nullptr;
    if (ip->GetEnvironmentMap() &&
        MessageBoxA(nullptr,
                    "There already is a map in the Environment slot. Would you like to replace it?",
                    "Lumo Sky", MB_YESNO) != IDYES)
        return nullptr;
    // A class missing from the directory, or an object that is not a Texmap, ends as null here and
    // is turned away before the slot is touched.
    ClassDesc* cd = host::ClassDirectory::instance().find(TEXMAP_CLASS_ID, LUMOSKY_CLASS_ID);
    auto* sky = cd ? dynamic_cast<Texmap*>(cd->Create(FALSE)) : nullptr;
    if (!sky)
        return nullptr;
    sky->SetName("DefaultLumoSky");
    ip->SetEnvironmentMap(sky);
    ip->SetUseEnvironmentMap(TRUE);
    return sky;
}

}  // namespace LumoUtils
