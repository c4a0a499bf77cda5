// The point tree over a light map's irradiance samples: a kd-split of the samples' box into
// halves down to single samples, each node keeping the weighted sums of its subtree, evaluated
// with a dipole diffusion model at every shading point. Built once per prepass (or file read)
// on the control thread; read from every render thread at once.
#pragma once

#include <vector>

#include "host/point3.h"
#include "lumocore/irradiance_map.h"
#include "sequence.h"

namespace LumoUtils {

// The dipole of one shading point, per colour channel.
struct DipoleCoefficients {
    Color reducedAlbedo;       // alpha'
    Color effectiveTransport;  // sigma_tr
    Color realSourceDepth;     // z_r
    Color virtualSourceDepth;  // z_v
};

struct IlluminationNode {
    float positionSum[3];  // positions weighted by their samples' weights
    float irradianceSum[3];
    IlluminationNode* left;
    IlluminationNode* right;
    float boxMin[3];
    float boxMax[3];
    int sampleCount;
    float weightSum;
};

class IlluminationMap : public EnumIrradianceSamplesCallback {
  public:
    explicit IlluminationMap(float accuracy = 1.0f) { setAccuracy(accuracy); }
    IlluminationMap(const IlluminationMap&) = delete;
    IlluminationMap& operator=(const IlluminationMap&) = delete;

    void setAccuracy(float accuracy);
    // Collects the map's samples and builds the tree over them (an empty tree for none).
    void build(IrradianceMap& map);
    // Builds over the given samples (they are copied).
    void build(const std::vector<IrradianceSample>& samples);
    void clear();
    int addSample(IrradianceSample* sample) override;

    // Adds the dipole-weighted irradiance seen from p to sum and the weighted sample counts to
    // weights, opening the nodes that contain p or are too near for their size.
    void accumulateDipole(const IlluminationNode* node, const Point3& p, Color& sum, Color& weights,
                          const DipoleCoefficients& k) const;
    const IlluminationNode* root() const { return root_; }
    int sampleCount() const { return collected_; }

  private:
    void buildCollected();
    IlluminationNode* buildNode(int first, int count, const float boxMin[3], const float boxMax[3]);

    Sequence<IlluminationNode, 1000> nodes_{1000};
    IlluminationNode* root_ = nullptr;
    float inverseAccuracy_ = 1;
    int collected_ = 0;
    std::vector<IrradianceSample*> samples_;  // alive during a build only
    std::vector<IrradianceSample> copies_;    // the samples of a build from a list
    int capacity_ = 0;
};

}  // namespace LumoUtils
