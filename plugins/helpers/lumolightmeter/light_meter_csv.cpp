// The meter's last measurement as CSV: a header with the meter's node and the daylight
// system's place and time, the column names, one row a point.
#include <cmath>
#include <string>

#include <host/daylight.h>
#include <host/inode.h>
#include <windows.h>

#include "light_meter.h"

namespace LumoLightMeter {

namespace {

int roundToNearest(float v) {
    return int(std::lround(v));  // halves away from zero
}

std::string localeInfo(LCTYPE type) {
    char buffer[81] = "";
    return GetLocaleInfoA(GetSystemDefaultLCID(), type, buffer, int(sizeof buffer)) ? buffer : "";
}

template <class... Args>
std::string format(const char* pattern, Args... args) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, pattern, args...);
    return buffer;
}

// Blanks in place of line breaks, which would end the header early, and, with `commas`, of
// the commas that would split its fields.
std::string headerSafe(std::string text, bool commas) {
    for (char& c : text)
        if (c == '\n' || c == '\r' || (commas && c == ','))
            c = ' ';
    return text;
}

IDaylightSystem* daylightSystem() {
    INodeTab nodes;
    collectSceneNodes(nodes, &DAYLIGHT_SYSTEM_CLASS_ID);
    if (nodes.Count() == 0 || !nodes[0]->GetObjectRef())
        return nullptr;
    return static_cast<IDaylightSystem*>(
        nodes[0]->GetObjectRef()->GetInterface(DAYLIGHT_SYSTEM_INTERFACE));
}

}  // namespace

void writeLightMeterCsv(LightMeter* meter, FILE* file) {
    IParamBlock2* pb = meter->pblock2;
    std::string location = "-", time = "-", date = "-";
    if (IDaylightSystem* daylight = daylightSystem()) {
        location = headerSafe(format("%s", daylight->GetLocation()), true);
        Point3 d = daylight->GetDate();
        const int month = roundToNearest(d.x), day = roundToNearest(d.y),
                  year = roundToNearest(d.z);
        // A month the locale has no name for leaves the date unknown.
        if (month >= 1 && month <= 12) {
            const std::string name = localeInfo(LCTYPE(LOCALE_SMONTHNAME1 - 1 + month));
            const std::string order = localeInfo(LOCALE_IDATE);
            if (order == "0")
                date = format("%s %d %d", name.c_str(), day, year);
            else if (order == "1")
                date = format("%d %s %d", day, name.c_str(), year);
            else if (order == "2")
                date = format("%d %s %d", year, name.c_str(), day);
        }
        Point3 tod = daylight->GetTimeOfDay();
        const int h = roundToNearest(tod.x), m = roundToNearest(tod.y);
        if (localeInfo(LOCALE_ITIME) == "0")
            time = format("%.2d:%.2d %s", h % 12 == 0 ? 12 : h % 12, m, h < 12 ? "AM" : "PM");
        else
            time = format("%.2d:%.2d", h, m);
    }
    const std::string name = headerSafe(pb ? pb->GetStr(kNodeName, 0) : "", false);
    std::fprintf(file, "Name: %s, Frame: %d, Location: %s, Time: %s, Date: %s \n", name.c_str(), 0,
                 location.c_str(), time.c_str(), date.c_str());
    std::fprintf(file,
                 "Position,\tDirect,\tIndirect,\tTotal,\tDaylight factor,\tPosX,\tPosY,\tPosZ\n");
    const int rows = pb ? pb->Count(kTotal) : 0;
    for (int i = 0; i < rows; ++i) {
        Point3 d = pb->GetPoint3(kTotalDir, 0, i);
        std::fprintf(file, "%d,\t%.1f,\t%.1f,\t%.1f,\t%.1f,\t%f,\t%f,\t%f\n", i,
                     double(pb->GetFloat(kDirect, 0, i)), double(pb->GetFloat(kIndirect, 0, i)),
                     double(pb->GetFloat(kTotal, 0, i)), double(pb->GetFloat(kDaylight, 0, i)),
                     double(d.x), double(d.y), double(d.z));
    }
}

}  // namespace LumoLightMeter
