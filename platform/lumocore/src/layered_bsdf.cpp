/*
 * Stacks up to kMaxLayers BSDFs so that they can be used as one, with index 0 in front.
 * setNumBSDFs() clears the stack and has to come before setBSDF(), which ignores slots past the
 * count. getBRDF() then picks each layer's BRDF for the side being shaded, and the lighting and
 * tracing methods forward to these current ones and combine the answers. Empty slots are skipped.
 */
#include "lumocore/layered_bsdf.h"

#include <algorithm>

#include "lumocore/channels.h"
#include "lumocore/context.h"

namespace LumoUtils {

void LayeredBSDF::setNumBSDFs(const LumoContext&, int n, int) {
    count_ = std::clamp(n, 0, kMaxLayers);
    for (int i = 0; i < kMaxLayers; ++i) {
        layers_[i] = nullptr;
        current_[i] = nullptr;
        colors_[i] = Color();
    }
    transparency_ = Color();
}

void LayeredBSDF::setRenderChannels(const int* channels, int count) {
    channelCount_ = channels ? std::clamp(count, 0, kMaxChannels) : 0;
    std::copy(channels, channels + channelCount_, channels_);
}

void LayeredBSDF::setBSDF(int index, BSDFSampler* layer, const Color& color, int) {
    if (index < 0 || index >= count_)
        return;
    layers_[index] = layer;
    colors_[index] = color;
    // The front is chosen at once, so the stack can answer before getBRDF() is called for a side.
    current_[index] = layer ? layer->getBRDF(BSDF_FRONT) : nullptr;
}

// Sets the side for the calls that follow. The result is null only if no layer has a BRDF for that
// side.
BRDFSampler* LayeredBSDF::getBRDF(BSDFSide side) {
    bool any = false;
    for (int i = 0; i < count_; ++i) {
        current_[i] = layers_[i] ? layers_[i]->getBRDF(side) : nullptr;
        any = any || current_[i];
    }
    return any ? this : nullptr;
}

LumoVolume* LayeredBSDF::getVolume(const LumoContext& ctx) {
    // Starts at the last index, so of several volumes the one deepest in the stack is returned.
    for (int i = count_ - 1; i >= 0; --i)
        if (layers_[i])
            if (LumoVolume* v = layers_[i]->getVolume(ctx))
                return v;
    return nullptr;
}

Color LayeredBSDF::getDiffuseColor(Color& lightMult) {
    Color sum;
    for (int i = 0; i < count_; ++i)
        if (current_[i])
            sum += current_[i]->getDiffuseColor(lightMult);
    return sum;
}

Color LayeredBSDF::getLightMult(Color& lightMult) {
    Color sum;
    for (int i = 0; i < count_; ++i)
        if (current_[i])
            sum += current_[i]->getLightMult(lightMult);
    return sum;
}

Vector LayeredBSDF::getDiffuseNormal(const LumoContext& ctx) {
    for (int i = count_ - 1; i >= 0; --i)
        if (current_[i])
            return current_[i]->getDiffuseNormal(ctx);
    return BRDFSampler::getDiffuseNormal(ctx);
}

Color LayeredBSDF::eval(const LumoContext& ctx, const Vector& direction, Color& light,
                        Color& lightOrig, float probLight, int flags) {
    Color sum;
    // light and lightOrig are passed by reference, so a layer sees whatever the ones before it
    // left of them; both are zero for the caller afterwards.
    for (int i = 0; i < count_; ++i)
        if (current_[i])
            sum += current_[i]->eval(ctx, direction, light, lightOrig, probLight, flags);
    light = Color();
    lightOrig = Color();
    return sum;
}

void LayeredBSDF::multiplyLight(float f) {
    for (int i = 0; i < count_; ++i)
        if (current_[i])
            current_[i]->multiplyLight(f);
}

void LayeredBSDF::lightFinished(int light) {
    for (int i = 0; i < count_; ++i)
        if (current_[i])
            current_[i]->lightFinished(light);
}

void LayeredBSDF::traceForward(LumoContext& ctx, int doDiffuse) {
    Color sum;
    Color through(1, 1, 1);
    for (int i = 0; i < count_; ++i) {
        if (!current_[i])
            continue;
        current_[i]->traceForward(ctx, doDiffuse);
        // The context holds the results of the layer just traced, so they are used before the next
        // one overwrites them. With colour 0.2 and transparency 0.5 in front of colour 0.4, sum is
        // 0.2 + 0.5 * 0.4 = 0.4.
        sum += through * ctx.resultColor;
        through = through * ctx.resultTransparency;
        // Nothing behind this layer can show, so the rest need no tracing.
        if (through.r <= 0 && through.g <= 0 && through.b <= 0)
            break;
    }
    if (ctx.channelWriter)
        for (int c = 0; c < channelCount_; ++c)
            ctx.channelWriter->addToChannel(channels_[c], sum);
    ctx.resultColor = sum;
    ctx.resultTransparency = transparency_;
    ctx.resultAlpha = Color(1, 1, 1);
    ctx.resultAlphaTransparency = Color();
}

Color LayeredBSDF::getTransparency(const LumoContext& ctx) {
    if (!(ctx.rayFlags & kRayTransparency))
        return transparency_;
    // Transparency rays get the product: two layers at 0.5 let 0.25 through, and a stack without
    // current BRDFs lets everything through.
    Color through(1, 1, 1);
    for (int i = 0; i < count_; ++i)
        if (current_[i])
            through = through * current_[i]->getTransparency(ctx);
    return through;
}

BRDFSampler* LayeredBSDF::getSubBRDF(int i, Color& weight) {
    if (i < 0 || i >= count_)
        return nullptr;
    // Left unchanged for an index out of range; an empty slot still sets it and returns null.
    weight = colors_[i];
    return current_[i];
}

Color LayeredBSDF::getSelfIllumination(const LumoContext& ctx) {
    Color sum;
    for (int i = 0; i < count_; ++i)
        if (current_[i])
            sum += current_[i]->getSelfIllumination(ctx);
    return sum;
}

}  // namespace LumoUtils
