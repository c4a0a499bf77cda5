// Hair Farm, an outside hair plug-in of the host, as the suite sees it: the interface its
// objects answer by two-part id. One Hair Farm object holds several hair objects; their
// strands are read as segment records.
#pragma once

#include <host/ref.h>

class Mtl;

constexpr Interface_ID HAIRFARM_INTERFACE_ID(0x06694463, 0x383448f4);

// One segment of a strand: 56 bytes, the start point at byte 0, the end point at byte 36, the
// thicknesses at bytes 48 and 52. The bytes between are Hair Farm's.
struct HairFarmSegment {
    float start[3];
    float reserved[6];
    float end[3];
    float startThickness;
    float endThickness;
};
static_assert(sizeof(HairFarmSegment) == 56);

class HairFarmInterface : public BaseInterface {
  public:
    Interface_ID GetID() override { return HAIRFARM_INTERFACE_ID; }
    virtual int getHairObjectCount() = 0;
    virtual int getStrandCount(int hair) = 0;
    // The strand has that many segments and one more point.
    virtual int getStrandSegmentCount(int hair, int strand) = 0;
    virtual void getSegment(int hair, int strand, int segment, HairFarmSegment* out) = 0;
    virtual Mtl* getHairObjectMaterial(int hair) = 0;
    virtual int getMapChannelCount(int hair) = 0;
    virtual void getStrandUV(float out[2], int hair, int strand, int channel) = 0;
    // W at a position along a segment (0 its start, 1 its end).
    virtual float getStrandW(int hair, int strand, int segment, float position, int channel) = 0;
};
