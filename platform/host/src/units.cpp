/*
 * Keeps the length of one scene unit in metres, shared by all threads as an atomic, and converts
 * it to other units on request.
 */
#include "host/units.h"

#include <atomic>
#include <cstdio>

#include "host/notify.h"

namespace {
std::atomic<double> metresPerUnit{kDefaultMetresPerUnit};

double metresOf(int type) {
    switch (type) {
        case UNITS_INCHES:
            return 0.0254;
        case UNITS_FEET:
            return 0.3048;
        case UNITS_MILES:
            return 1609.344;
        case UNITS_MILLIMETERS:
            return 0.001;
        case UNITS_CENTIMETERS:
            return 0.01;
        case UNITS_KILOMETERS:
            return 1000;
        default:
            return 1;
    }
}
}  // namespace

double GetMasterScale(int type) {
    // With a unit of 0.0254 metres, asking for feet gives 0.0254 / 0.3048, or 1/12.
    return metresPerUnit.load() / metresOf(type);
}

void SetMasterScale(double m) {
    // Written as a negation so that NaN is refused along with zero and negatives.
    if (!(m > 0))
        return;
    // Objects that show lengths in scene units redraw when the unit changes.
    if (metresPerUnit.exchange(m) != m)
        BroadcastNotification(NOTIFY_UNITS_CHANGE);
}

std::string FormatUniverseValue(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}
