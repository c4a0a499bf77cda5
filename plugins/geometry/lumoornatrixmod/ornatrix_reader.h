// Reading an evaluated Ornatrix object's hair into a hair buffer: through the strand and
// width interfaces it answers, or through the members of the Ornatrix hair class for objects
// that answer neither.
#pragma once

#include <outside/ornatrix.h>

#include "hair_buffer.h"

namespace LumoUtils {

// OrnaCore.dll's curve evaluator, set by the modifier's pre-render handler and cleared after
// the render; the class path uses it for width curves when it is set.
extern OrnaCurveEvalFn ornaCurveEvaluator;

// Fills the cleared buffer from `object` at t, in the space `tm` takes Ornatrix's object
// space to; wFlag becomes the buffer's. False (buffer untouched) for an object that is not
// Ornatrix hair.
bool readOrnatrixHair(Object* object, int wFlag, HairBuffer& out, TimeValue t, const Matrix3& tm);

}  // namespace LumoUtils
