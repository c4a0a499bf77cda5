/*
 * Holds the one tone operator interface and takes the physical scale from its operator, or the
 * caller's fallback without one.
 */
#include "host/tone_operator.h"

ToneOperatorInterface* GetToneOperatorInterface() {
    static ToneOperatorInterface core;
    return &core;
}

namespace host {

float physicalScale(TimeValue t, float fallback) {
    ToneOperator* op = GetToneOperatorInterface()->GetToneOperator();
    if (!op)
        return fallback;
    Interval valid = FOREVER;
    return op->GetPhysicalUnit(t, valid);
}

}  // namespace host
