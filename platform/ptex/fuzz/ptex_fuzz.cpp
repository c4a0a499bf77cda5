// libFuzzer target: opens arbitrary bytes as a Ptex file, then reads, filters and evicts its
// faces, so every decoding path sees hostile input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ptex/cache.h"
#include "ptex/filter.h"
#include "texture_impl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A small memory limit so eviction runs alongside the reads.
    static auto core = std::make_shared<Ptex::Cache::Core>(64 * 1024, false);
    std::string error;
    auto impl = Ptex::openTexture(Ptex::memorySource(std::vector<uint8_t>(data, data + size)),
                                  "fuzz.ptx", core, error);
    if (!impl) {
        return 0;
    }
    auto tex = std::make_shared<Ptex::Texture>(std::move(impl));
    int nchan = tex->numChannels();
    std::vector<float> out(static_cast<size_t>(nchan) + 1);
    int faces = std::min(tex->numFaces(), 4);
    for (int f = 0; f < faces; ++f) {
        const Ptex::FaceInfo& fi = tex->faceInfo(f);
        tex->getPixel(f, 0, 0, out.data(), 0, nchan);
        tex->getPixel(f, fi.ures() - 1, fi.vres() - 1, out.data(), 0, nchan);
        for (int type = 0; type < 8; ++type) {
            auto filter =
                Ptex::Filter::create(tex, {static_cast<Ptex::FilterType>(type), true, 0.5f});
            filter->eval(out.data(), 0, nchan, f, 0.02f, 0.97f, 0.01f, 0, 0, 0.01f);
            filter->eval(out.data(), 0, nchan, f, 0.5f, 0.5f, 0.6f, 0.1f, 0.1f, 0.6f, 1.f, 0.2f);
        }
    }
    return 0;
}
