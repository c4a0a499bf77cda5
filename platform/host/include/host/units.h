// The host's system unit: how long one scene unit is. Scenes set it (metres per unit); the
// default is the inch.
#pragma once

#include <string>

constexpr int UNITS_INCHES = 0;
constexpr int UNITS_FEET = 1;
constexpr int UNITS_MILES = 2;
constexpr int UNITS_MILLIMETERS = 3;
constexpr int UNITS_CENTIMETERS = 4;
constexpr int UNITS_METERS = 5;
constexpr int UNITS_KILOMETERS = 6;

constexpr double kDefaultMetresPerUnit = 0.0254;

// One scene unit in the given unit type (UNITS_METERS: metres per scene unit).
double GetMasterScale(int type);
void SetMasterScale(double metresPerUnit);

// A distance in scene units as the user interface shows it: in the display units, which are
// the scene's own (generic) here.
std::string FormatUniverseValue(float value);
