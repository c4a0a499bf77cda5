// The fur's parameters as one frame (or one preview build) sees them: taken once from the
// parameter blocks, then read without locks by every render thread.
#pragma once

#include <host/point3.h>

class Texmap;

struct FurParams {
    int sides = 3;  // stored only: the cross-section always has four side vectors
    int knots = 8;
    int lodOn = 0;
    float thickness = 0.2f;  // root radius
    Point3 gravity{0, 0, -3.0f};
    float length = 15.0f;
    float bend = 1.0f;
    float taper = 0.0f;
    float lodStartDistance = 1000.0f;
    float lodRate = 1000.0f;
    int distribution = 1;  // 0 per face, 1 per area
    int perFace = 1;
    float perArea = 0.2f;
    float lengthVar = 0.2f;
    float thicknessVar = 0.2f;
    float gravityVar = 0.2f;
    float directionVar = 0.2f;
    int flatNormals = 1;
    int placement = 0;                    // 0 entire object, 1 selected faces, 2 material ID
    int materialIndex = 0;                // the user's material ID minus one
    int refFaceCount = 0;                 // face count of the fur object at the reference frame
    const float* refFaceAreas = nullptr;  // not owned; refFaceCount entries
    // Maps, each null while its switch is off.
    Texmap* lengthMap = nullptr;
    int baseMapChannel = 1;
    Texmap* bendDirectionMap = nullptr;
    Texmap* initialDirectionMap = nullptr;
    Texmap* bendMap = nullptr;
    Texmap* gravityMap = nullptr;
    Texmap* densityMap = nullptr;
    Texmap* thicknessMap = nullptr;
};
