// A second way to bend camera rays: a mapping of pixel positions that the camera's owner
// supplies (the host camera does it through a texture).
#pragma once

namespace LumoUtils {

class DistortionMapper {
  public:
    // Pixel position to the pixel position the ray is built for; non-zero when the outputs are
    // valid.
    virtual int map(double x, double y, double* outX, double* outY, int imageWidth,
                    int imageHeight) = 0;
    // The opposite direction.
    virtual int inverseMap(double x, double y, double* outX, double* outY, int imageWidth,
                           int imageHeight) = 0;

  protected:
    ~DistortionMapper() = default;
};

}  // namespace LumoUtils
