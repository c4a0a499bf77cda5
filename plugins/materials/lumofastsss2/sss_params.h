// The Fast SSS 2 material's parameter snapshot as the BSDFs read it: copies of the raw values
// and what Update derives from them (diffuse Fresnel reflectance, the dipole's A, the single
// scattering weight and the table that inverts the dipole's total diffuse reflectance).
#pragma once

#include "sss_light_map.h"

namespace LumoUtils {

constexpr int kAlbedoTableRows = 129;  // row j: the reduced albedo whose reflectance is j/128

struct FastSSS2Params {
    SSSLightMap lightMap;
    SSSLightMap* activeLightMap = nullptr;
    float IOR = 1.33f;
    int singleScatterSubdivs = 8;
    float phaseFunction = 0;  // mean cosine g
    float meanFreePath[3] = {1, 1, 1};
    int singleScatter = 1;  // 0 none, 1 simple, 2 raytraced (both raytraced modes)
    int frontLighting = 1;
    int backLighting = 1;
    int scatterGI = 0;
    int refractionDepth = 5;
    float lodThreshold = 4.0f;
    float prepassBlur = 1.2f;
    float Fdr = 0;
    float A = 1;
    float K = 0;  // single-scatter albedo weight
    float albedoTable[kAlbedoTableRows][3] = {};

    // F_dr, A, K and the table from IOR, phaseFunction, meanFreePath and singleScatter.
    void updateDerived();
    // The reduced albedo whose dipole reflectance is rd, per channel c, from the table.
    float reducedAlbedo(float rd, int c) const;
};

// The IOR below which the formulas lose their meaning (IOR 0 divides by zero).
constexpr float kMinIOR = 0.01f;
// F_dr passes 1 for IORs above about 3.85, which would make A negative.
constexpr float kMaxFdr = 0.99f;
// A reduced albedo of 1 (white) has no absorption to speak of; kept just below.
constexpr float kMaxReducedAlbedo = 1.0f - 1e-6f;

float diffuseFresnelReflectance(float eta);
// The single-scatter weight factor c of the IOR (the K of the snapshot is 2c(1 - g)).
float singleScatterFactor(float eta);
// The dipole's total diffuse reflectance for reduced albedo a (B = -4A/3), with the simple
// single-scatter term when k > 0.
float dipoleReflectance(float a, float B);

}  // namespace LumoUtils
