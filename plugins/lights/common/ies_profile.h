// An IES LM-63 photometric profile: the candela table of a luminaire over its horizontal and
// vertical angles, the lookup of a direction in the light's frame (+z up, the light shines down
// -z), its luminous flux and the shape of its luminous opening.
#pragma once

#include <cstddef>
#include <vector>

#include "error_record.h"
#include "host/point3.h"

namespace LumoUtils {

// The shapes of a luminous opening, by the signs of the file's width, length and height.
enum IESShape {
    kIESPoint = 0,
    kIESRectangle,
    kIESCircle,
    kIESSphere,
    kIESVerticalCylinder,
    kIESHorizontalCylinderLength,
    kIESHorizontalCylinderWidth,
    kIESEllipseLength,
    kIESEllipseWidth,
    kIESEllipsoidLength,
    kIESEllipsoidWidth,
};

enum IESCandelaMode { kCandelaLowerBracket = 0, kCandelaBilinear = 1, kCandelaSmooth = 2 };

class IESProfile {
  public:
    // A load that failed and the failure's text: one code for every error of the reader.
    static constexpr int kErrorCode = -1;

    // Reads the file; none on success. Numbers are read the same whatever the process's locale.
    ErrorHandle loadIESProfile(const char* path);
    ErrorHandle parseIESFile(const char* path);
    // The reader over a file's bytes already in memory; `name` is the path its messages give.
    // Without `measureFlux` a file that states no flux keeps 0 (its million lookups skipped).
    ErrorHandle parseIESText(const char* text, std::size_t size, const char* name,
                             bool measureFlux = true);
    void clear();

    // Candela for a unit direction in the light's frame, divided by pi; 1 without a table.
    float evalCandela(const Point3& direction, int mode, bool upperHalfIsDark) const;
    float computeTotalLumens(bool upperHalfIsDark) const;
    float getTotalLumens() const { return totalLumens; }

    // The opening's dimensions in metres, signed as in the file, and its shape.
    Point3 getShapeDims(int& shapeTypeOut) const;
    void setShapeDims(float widthMetres, float lengthMetres, float heightMetres);
    void classifyLuminousShape();
    // A point of the opening for u, v in [0, 1), in scene units in the light's frame.
    Point3 sampleLuminousShape(float u, float v, float metresPerUnit) const;

    bool hasTable() const { return !candela.empty(); }
    float candelaAt(int h, int v) const {
        return candela[std::size_t(h) * std::size_t(numVertical) + std::size_t(v)];
    }

    int photometricType = 2;  // 1 type C, 2 type B, 3 type A
    int numHorizontal = 0;
    std::vector<float> horizontalAngles;  // degrees, file order
    int numVertical = 0;
    std::vector<float> verticalAngles;
    // Whether each table's angles rise strictly (as the reader found them): such a table is
    // searched without a branch per step, with the same answer.
    bool horizontalAscending = false, verticalAscending = false;
    std::vector<float> candela;  // h * numVertical + v
    // Folds of the direction before its horizontal angle is taken, for symmetric tables.
    bool mirrorFirst = false;
    bool mirrorSecond = false;
    float horizontalOffset = 0;  // radians, added to type C horizontal angles
    float horizontalScale = 1;
    float maxHorizontal = 0;
    float minHorizontal = 0;
    float totalLumens = 0;
    // A profile that never loaded is a point of size zero in metres.
    int shapeType = kIESPoint;
    float width = 0, length = 0, height = 0;  // file units, signed as in LM-63
    int units = 2;                            // 1 feet, 2 metres

  private:
    float bilinear(int i, int j, float h, float v) const;
    float smooth(int i, int j, float h, float v) const;
};

}  // namespace LumoUtils
