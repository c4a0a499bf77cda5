/*
 * Keeps a place, a date and a time of day in a parameter block and hands the date and time out as
 * Point3 values.
 */
#include "host/daylight.h"

namespace {

// GetDaylightSystemDesc builds its descriptor on the first call, so this static can use it however
// the statics are ordered. Each range stands alone: day 31 is accepted for every month.
ParamBlockDesc2 daylightParams(
    0, "DaylightParams", 0, GetDaylightSystemDesc(), P_AUTO_CONSTRUCT, 0,
    {
        Param(daylight_location, "location", TYPE_STRING, 0, 0).defText(""),
        // Months outside 1-12 are kept as given: what reads them decides.
        Param(daylight_month, "month", TYPE_INT, 0, 0).def(6).range(-1000, 1000),
        Param(daylight_day, "day", TYPE_INT, 0, 0).def(21).range(1, 31),
        Param(daylight_year, "year", TYPE_INT, 0, 0).def(2010).range(1, 9999),
        Param(daylight_hours, "hours", TYPE_INT, 0, 0).def(12).range(0, 23),
        Param(daylight_minutes, "minutes", TYPE_INT, 0, 0).def(0).range(0, 59),
    });

}  // namespace

ClassDesc2* GetDaylightSystemDesc() {
    static host::BuiltinClassDesc desc("DaylightSystem", HELPER_CLASS_ID, DAYLIGHT_SYSTEM_CLASS_ID,
                                       "Systems",
                                       []() -> Animatable* { return new DaylightSystem; });
    return &desc;
}

DaylightSystem::DaylightSystem() : BlockOwner(GetDaylightSystemDesc()) {}

const char* DaylightSystem::GetLocation() {
    return pblock_ ? pblock_->GetStr(daylight_location) : "";
}

// Packs month, day and year into x, y and z, so the defaults give (6, 21, 2010). Floats hold whole
// numbers of this size exactly.
Point3 DaylightSystem::GetDate() {
    if (!pblock_)
        return {};
    return Point3(float(pblock_->GetInt(daylight_month)), float(pblock_->GetInt(daylight_day)),
                  float(pblock_->GetInt(daylight_year)));
}

// Hours go in x and minutes in y, so 14:30 gives (14, 30, 0).
Point3 DaylightSystem::GetTimeOfDay() {
    if (!pblock_)
        return {};
    return Point3(float(pblock_->GetInt(daylight_hours)), float(pblock_->GetInt(daylight_minutes)),
                  0);
}
