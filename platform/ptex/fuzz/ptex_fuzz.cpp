// libFuzzer target: opens arbitrary bytes as a Ptex file, then reads its meta data, its edited
// and unedited faces and filters a few of them, so every decoding path sees hostile input.
// One input is kept cheap (a few faces, one filter each, a small shared cache that evicts as
// it goes), so the fuzzer tries thousands a second.
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "ptex/cache.h"
#include "ptex/filter.h"
#include "texture_impl.h"

namespace {

// Reads every meta entry's value, as a user of the data would.
std::size_t touchMeta(const Ptex::MetaData& meta) {
    std::size_t n = 0;
    for (int i = 0; i < meta.size(); ++i) {
        const Ptex::MetaEntry& e = meta.entry(i);
        n += e.key.size();
        std::visit([&](const auto& v) { n += v.size(); }, e.value);
        n += meta.find(e.key) != nullptr;
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A hard limit close to the limit, so eviction under live filters is exercised too.
    static auto core = std::make_shared<Ptex::Cache::Core>(256 * 1024, false, 512 * 1024);
    std::string error;
    auto impl = Ptex::openTexture(Ptex::memorySource(std::vector<uint8_t>(data, data + size)),
                                  "fuzz.ptx", core, error);
    if (!impl) {
        return 0;
    }
    auto tex = std::make_shared<Ptex::Texture>(std::move(impl));
    volatile std::size_t sink = touchMeta(tex->metaData());
    const int nchan = tex->numChannels();
    std::vector<float> out(static_cast<size_t>(nchan) + 1);
    // The first faces, and the first edited one beyond them.
    std::vector<int> faces;
    for (int f = 0; f < tex->numFaces() && faces.size() < 3; ++f) {
        faces.push_back(f);
    }
    if (tex->hasEdits()) {
        for (int f = 3; f < tex->numFaces(); ++f) {
            if (tex->faceInfo(f).hasEdits()) {
                faces.push_back(f);
                break;
            }
        }
    }
    // The input's last byte picks the filters, so each is reached without running all.
    const int pick = size > 0 ? data[size - 1] : 0;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const int f = faces[i];
        const Ptex::FaceInfo& fi = tex->faceInfo(f);
        tex->getPixel(f, 0, 0, out.data(), 0, nchan);
        tex->getPixel(f, fi.ures() - 1, fi.vres() - 1, out.data(), 0, nchan);
        auto type = static_cast<Ptex::FilterType>((pick + static_cast<int>(i)) % 8);
        auto filter = Ptex::Filter::create(tex, {type, (pick & 8) != 0, 0.5f});
        filter->eval(out.data(), 0, nchan, f, 0.02f, 0.97f, 0.01f, 0, 0, 0.01f);
        filter->eval(out.data(), 0, nchan, f, 0.5f, 0.5f, 0.3f, 0.05f, 0.05f, 0.3f, 1.f, 0.1f);
    }
    sink = sink + static_cast<std::size_t>(out[0] != 0);
    return 0;
}
