/*
 * Answers queries on an open texture from the structure held in its Impl. The simple accessors
 * return what is stored there, some by reference, so those results must not outlive the texture.
 * getPixel instead reads face data: it checks its arguments, enters a read guard, views the face
 * at level 0 and copies out the wanted channels.
 */
#include "ptex/texture.h"

#include "epoch.h"
#include "texture_impl.h"

namespace Ptex {

Texture::Texture(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Texture::~Texture() = default;

const std::string& Texture::path() const {
    return impl_->path;
}
MeshType Texture::meshType() const {
    return impl_->meshType;
}
DataType Texture::dataType() const {
    return impl_->dataType;
}
int Texture::numChannels() const {
    return impl_->nchan;
}
int Texture::alphaChannel() const {
    return impl_->alpha;
}
BorderMode Texture::uBorderMode() const {
    return impl_->uBorder;
}
BorderMode Texture::vBorderMode() const {
    return impl_->vBorder;
}
int Texture::numFaces() const {
    return static_cast<int>(impl_->faces.size());
}
int Texture::numLevels() const {
    return impl_->nlevels;
}
bool Texture::hasEdits() const {
    return impl_->edits;
}
const MetaData& Texture::metaData() const {
    return impl_->meta;
}

const FaceInfo& Texture::faceInfo(int faceId) const {
    // Static, so the reference returned for a bad id stays valid after the call.
    static const FaceInfo kNone{0, 0, 0, FaceInfo::Constant, {-1, -1, -1, -1}};
    return faceId >= 0 && faceId < numFaces() ? impl_->faces[faceId] : kNone;
}

bool Texture::getPixel(int faceId, int u, int v, float* result, int firstChan, int nChans,
                       std::string* error) const {
    auto fail = [&](const std::string& why) {
        if (error) {
            *error = impl_->path + ": " + why;
        }
        return false;
    };
    if (faceId < 0 || faceId >= numFaces()) {
        return fail("face " + std::to_string(faceId) + " out of range");
    }
    const FaceInfo& fi = impl_->faces[faceId];
    if (u < 0 || v < 0 || u >= fi.ures() || v >= fi.vres()) {
        return fail("texel out of range");
    }
    if (firstChan < 0 || nChans < 0 || firstChan + nChans > impl_->nchan) {
        return fail("channels out of range");
    }
    // Must come before the view and outlive px, since the guard keeps the blocks they point into
    // valid.
    epoch::ReadGuard reading;
    FaceView view = impl_->view(faceId, 0);
    Texel px = view.texel(u, v);
    for (int c = 0; c < nChans; ++c) {
        result[c] = px[firstChan + c];
    }
    // Checked after the texel is fetched, because a tiled face loads its tile only then. result
    // has already been written when this returns false.
    if (!view.error().empty()) {
        if (error) {
            *error = view.error();
        }
        return false;
    }
    return true;
}

}  // namespace Ptex
