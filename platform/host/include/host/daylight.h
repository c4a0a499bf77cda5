// The host's daylight system: a helper whose parameters say where and when the sun shines,
// answered through its interface.
#pragma once

#include "host/block_owner.h"
#include "host/builtin_classes.h"
#include "host/object.h"

constexpr Class_ID DAYLIGHT_SYSTEM_CLASS_ID(0x4a1e6deb, 0x31c77d57);
constexpr Interface_ID DAYLIGHT_SYSTEM_INTERFACE(0x226e7d9a, 0x215a193f);

enum DaylightParam : ParamID {
    daylight_location,
    daylight_month,
    daylight_day,
    daylight_year,
    daylight_hours,
    daylight_minutes
};

class IDaylightSystem : public BaseInterface {
  public:
    Interface_ID GetID() override { return DAYLIGHT_SYSTEM_INTERFACE; }
    // The location's name.
    virtual const char* GetLocation() = 0;
    // (month, day, year).
    virtual Point3 GetDate() = 0;
    // (hours 0-23, minutes, seconds).
    virtual Point3 GetTimeOfDay() = 0;
};

// "DaylightSystem": "location", "month", "day", "year", "hours" and "minutes".
class DaylightSystem : public host::BlockOwner<Object>, public IDaylightSystem {
  public:
    DaylightSystem();
    SClass_ID SuperClassID() override { return HELPER_CLASS_ID; }
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    using Object::GetInterface;
    BaseInterface* GetInterface(Interface_ID id) override {
        return id == DAYLIGHT_SYSTEM_INTERFACE ? static_cast<IDaylightSystem*>(this)
                                               : Object::GetInterface(id);
    }
    const char* GetLocation() override;
    Point3 GetDate() override;
    Point3 GetTimeOfDay() override;
    ReferenceTarget* Clone(RemapDir& remap) override {
        return cloneBlockInto(new DaylightSystem, remap);
    }
};

ClassDesc2* GetDaylightSystemDesc();
