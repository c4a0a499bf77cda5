/*
 * Turns a rendered image into a layered EXR file. frameLayers lists a layer for each channel
 * present in the frame; writeLayersExr copies the pixels of each layer into a float plane,
 * describes the planes to the EXR library as strided slices, has it encode into memory and hands
 * the bytes to writeFileReplacing. The two meet in ExrLayer::channel, which is either an index
 * into the framebuffer's channels or kBeautyLayerChannel for the RGBA image itself.
 */
#include "lumocore/exr_writer.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfOutputFile.h>

#include <cstring>
#include <exception>
#include <set>

#include "lumocore/channels.h"
#include "lumocore/file_output.h"
#include "lumocore/frame_data.h"
#include "lumocore/framebuffer.h"
#include "lumocore/render_elements.h"

namespace LumoUtils {

namespace {

// The EXR library's file closes in its destructor and swallows what fails there; encoding into
// memory and writing the bytes ourselves leaves no failure unseen.
class MemoryStream : public Imf::OStream {
  public:
    MemoryStream() : Imf::OStream("memory") {}
    // The library seeks back to fill in its line offset table, so a write can land on bytes
    // already stored: it overwrites those and grows the buffer only past its end. With 100 bytes
    // held, 8 bytes at position 96 resize it to 104.
    void write(const char c[], int n) override {
        if (pos_ + std::size_t(n) > bytes_.size())
            bytes_.resize(pos_ + std::size_t(n));
        std::memcpy(bytes_.data() + pos_, c, std::size_t(n));
        pos_ += std::size_t(n);
    }
    uint64_t tellp() override { return pos_; }
    void seekp(uint64_t pos) override { pos_ = std::size_t(pos); }
    const std::vector<char>& bytes() const { return bytes_; }

  private:
    std::vector<char> bytes_;
    std::size_t pos_ = 0;
};

}  // namespace

std::vector<ExrLayer> frameLayers(const FrameData& frame, const Framebuffer& image) {
    std::vector<ExrLayer> layers;
    // The beauty's layer goes beside these.
    std::set<std::string> used = {beautyLayer().name};
    int n = std::min(int(frame.channels.size()), image.channelCount());
    for (int c = 0; c < n; ++c) {
        const RenderChannel* ch = frame.channels[c];
        if (!ch)
            continue;
        ExrLayer layer;
        // Keeps the framebuffer index rather than the place in the list, since null channels leave
        // gaps.
        layer.channel = c;
        const char* name = ch->getChannelName();
        layer.name = name && *name ? name : "channel" + std::to_string(c);
        // Layer names are separated from channel names by dots.
        for (char& k : layer.name)
            if (k == '.')
                k = '_';
        // Runs after the dots are replaced, so "a.b" and "a_b" are seen to clash: the second
        // becomes "a_b_2". A channel called "Beauty" becomes "Beauty_2".
        std::string base = layer.name;
        for (int i = 2; used.count(layer.name); ++i)
            layer.name = base + "_" + std::to_string(i);
        used.insert(layer.name);
        if (frame.elements)
            if (RegionChannelCallback* cb = frame.elements->callback(c))
                layer.components = cb->getDataType() == 1 ? 1 : 3;
        layers.push_back(layer);
    }
    return layers;
}

ExrLayer beautyLayer() {
    return {"Beauty", kBeautyLayerChannel, 4};
}

bool writeLayersExr(const std::string& path, const Framebuffer& image,
                    const std::vector<ExrLayer>& layers, std::string* error) {
    int w = image.width(), h = image.height();
    if (w <= 0 || h <= 0) {
        if (error)
            *error = "the image has no pixels";
        return false;
    }
    // Planes interleave three floats per pixel; each layer reads its components with a stride.
    std::vector<std::vector<float>> planes;
    Imf::Header header(w, h);
    Imf::FrameBuffer fb;
    static const char* const kRgba[] = {"R", "G", "B", "A"};
    for (const ExrLayer& layer : layers) {
        const bool beauty = layer.channel == kBeautyLayerChannel;
        if (!beauty && (layer.channel < 0 || layer.channel >= image.channelCount()))
            continue;
        const std::size_t stride = beauty ? 4 : 3;
        std::vector<float> values(std::size_t(w) * h * stride);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float* p = &values[(std::size_t(y) * w + x) * stride];
                if (beauty) {
                    const AColor& c = image.pixel(x, y);
                    p[0] = c.r;
                    p[1] = c.g;
                    p[2] = c.b;
                    p[3] = c.a;
                } else {
                    const Color& c = image.channel(layer.channel, x, y);
                    p[0] = c.r;
                    p[1] = c.g;
                    p[2] = c.b;
                }
            }
        // Moving a vector keeps its heap block, so the slice pointers stay valid as planes grows;
        // planes must outlive the encoding.
        planes.push_back(std::move(values));
        char* base = reinterpret_cast<char*>(planes.back().data());
        const int count = beauty ? 4 : (layer.components == 1 ? 1 : 3);
        for (int k = 0; k < count; ++k) {
            // A one-component layer stores its red value under the channel name "A".
            std::string name = layer.name + "." + (count == 1 ? "A" : kRgba[k]);
            header.channels().insert(name, Imf::Channel(Imf::FLOAT));
            // For a three-float plane of width 3, the next pixel is 12 bytes on and the next row
            // 36.
            fb.insert(name, Imf::Slice(Imf::FLOAT, base + k * sizeof(float), stride * sizeof(float),
                                       stride * sizeof(float) * std::size_t(w)));
        }
    }
    MemoryStream stream;
    try {
        // The file finishes the stream in its destructor at the end of this block, so the bytes
        // may be read only after it.
        Imf::OutputFile file(stream, header);
        file.setFrameBuffer(fb);
        file.writePixels(h);
    } catch (const std::exception& e) {
        if (error)
            *error = "encoding \"" + path + "\" failed: " + e.what();
        return false;
    }
    return writeFileReplacing(path, stream.bytes().data(), stream.bytes().size(), error);
}

}  // namespace LumoUtils
