// Reading one hair object of a Hair Farm object into a hair buffer, as segment records: every
// segment gives its start point, and the last one the tip too; texture coordinates are kept
// per map channel.
#pragma once

#include <host/matrix3.h>
#include <outside/hairfarm.h>

#include "hair_buffer.h"

namespace LumoUtils {

// Fills `out` (cleared first) from hair object `hair` of the interface, in the space `tm`
// takes Hair Farm's object space to. False without an interface.
bool readHairFarmHair(HairFarmInterface* iface, int hair, int wFlag, HairBuffer& out,
                      const Matrix3& tm);

}  // namespace LumoUtils
