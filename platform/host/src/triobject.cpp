/*
 * Saves, loads, clones and registers a triangle mesh object. Saving writes the vertices, the faces
 * and each used map channel as chunks of their own, and loading reads them back into a local mesh.
 * The array helpers put a 32-bit count before the raw elements, and the reader tests that count
 * against the chunk before it sizes the vector. The local mesh replaces the object's own only
 * after its indices have been checked, so a failed load leaves the object as it was.
 */
#include "host/triobject.h"

#include "host/builtin_classes.h"
#include "host/ioapi.h"

namespace {

constexpr USHORT kVertsChunk = 0x0900;
constexpr USHORT kFacesChunk = 0x0910;
constexpr USHORT kMapChunk = 0x0920;

// A count must fit in what is left of its chunk; anything else is a damaged file.
bool countFits(ILoad* iload, std::int32_t n, std::size_t recordSize) {
    // The sign is tested first, because a negative count cast to size_t becomes a huge number.
    // With 12-byte records a count of 10 needs 120 bytes.
    return n >= 0 && std::size_t(n) * recordSize <= iload->CurChunkLength();
}

IOResult writeBytes(ISave* isave, const void* data, std::size_t size) {
    ULONG n;
    // An empty vector's data() may be null, so zero bytes succeed without a call.
    return size ? isave->Write(data, ULONG(size), &n) : IO_OK;
}

IOResult readBytes(ILoad* iload, void* data, std::size_t size) {
    ULONG n;
    return size ? iload->Read(data, ULONG(size), &n) : IO_OK;
}

template <typename T>
IOResult writeArray(ISave* isave, const std::vector<T>& v) {
    if (WriteValue(isave, static_cast<std::int32_t>(v.size())) != IO_OK)
        return IO_ERROR;
    return writeBytes(isave, v.data(), v.size() * sizeof(T));
}

template <typename T>
IOResult readArray(ILoad* iload, std::vector<T>& v) {
    std::int32_t n = 0;
    if (ReadValue(iload, n) != IO_OK || !countFits(iload, n, sizeof(T)))
        return IO_ERROR;
    v.resize(std::size_t(n));
    return readBytes(iload, v.data(), v.size() * sizeof(T));
}

}  // namespace

TriObject* CreateNewTriObject() {
    return new TriObject;
}

ReferenceTarget* TriObject::Clone(RemapDir& remap) {
    auto* copy = new TriObject;
    copy->mesh_ = mesh_;
    BaseClone(this, copy, remap);
    return copy;
}

IOResult TriObject::Save(ISave* isave) {
    isave->BeginChunk(kVertsChunk);
    writeArray(isave, mesh_.verts);
    isave->EndChunk();
    // Faces field by field: the struct's padding would make the file's bytes vary.
    std::vector<std::uint32_t> faces;
    // Each face becomes five words, so two faces are written with a count of 10; Load steps
    // through them in fives.
    for (const Face& f : mesh_.faces)
        faces.insert(faces.end(), {f.v[0], f.v[1], f.v[2], f.smGroup, f.mtlID});
    isave->BeginChunk(kFacesChunk);
    writeArray(isave, faces);
    isave->EndChunk();
    for (int ch = 0; ch < mesh_.getNumMaps(); ++ch) {
        const MeshMap* map = mesh_.getMap(ch);
        if (!map || !map->IsUsed())
            continue;
        isave->BeginChunk(kMapChunk);
        // Unused channels are skipped, so the channel number must be stored: Load cannot tell it
        // from the chunk's position.
        WriteValue(isave, static_cast<std::int32_t>(ch));
        writeArray(isave, map->tv);
        writeArray(isave, map->tf);
        isave->EndChunk();
    }
    return IO_OK;
}

IOResult TriObject::Load(ILoad* iload) {
    Mesh mesh;
    IOResult res;
    while ((res = iload->OpenChunk()) == IO_OK) {
        IOResult r = IO_OK;
        switch (iload->CurChunkID()) {
            case kVertsChunk:
                r = readArray(iload, mesh.verts);
                break;
            case kFacesChunk: {
                std::vector<std::uint32_t> words;
                r = readArray(iload, words);
                // With a remainder, the loop below would read past the end: 12 words are two faces
                // and two words over.
                if (r == IO_OK && words.size() % 5 != 0)
                    r = IO_ERROR;
                mesh.faces.clear();
                for (std::size_t i = 0; r == IO_OK && i < words.size(); i += 5) {
                    Face f;
                    f.setVerts(words[i], words[i + 1], words[i + 2]);
                    f.smGroup = words[i + 3];
                    f.mtlID = static_cast<MtlID>(words[i + 4]);
                    mesh.faces.push_back(f);
                }
                break;
            }
            case kMapChunk: {
                std::int32_t ch = -1;
                MeshMap map;
                r = ReadValue(iload, ch);
                // The channel comes from the file, so its range is tested before it selects a slot
                // in the mesh.
                if (r == IO_OK && (ch < 0 || ch >= Mesh::kMaxMapChannels))
                    r = IO_ERROR;
                if (r == IO_OK)
                    r = readArray(iload, map.tv);
                if (r == IO_OK)
                    r = readArray(iload, map.tf);
                if (r == IO_OK) {
                    mesh.setMapSupport(ch);
                    if (MeshMap* slot = mesh.getMap(ch))
                        *slot = std::move(map);
                }
                break;
            }
            default:
                break;
        }
        // The chunk is closed before an error is returned, so no exit from the loop leaves one
        // open.
        iload->CloseChunk();
        if (r != IO_OK)
            return r;
    }
    if (res != IO_END)
        return res;
    // Indices that point outside their lists would send every reader out of bounds.
    for (const Face& f : mesh.faces)
        for (std::uint32_t v : f.v)
            if (v >= mesh.verts.size())
                return IO_ERROR;
    for (int ch = 0; ch < mesh.getNumMaps(); ++ch)
        if (const MeshMap* map = mesh.getMap(ch); map && map->IsUsed()) {
            // A used map needs one face per mesh face. This waits until all chunks are read, since
            // they may come in any order.
            if (map->tf.size() != mesh.faces.size())
                return IO_ERROR;
            for (const TVFace& f : map->tf)
                for (std::uint32_t t : f.t)
                    if (t >= map->tv.size())
                        return IO_ERROR;
        }
    // Neither the face selection nor the normals are in the file, so both are set up from the
    // loaded faces.
    mesh.faceSel.SetSize(mesh.getNumFaces());
    mesh.buildNormals();
    mesh_ = std::move(mesh);
    return IO_OK;
}

ClassDesc2* GetTriObjectDesc() {
    static host::BuiltinClassDesc desc("Mesh", GEOMOBJECT_CLASS_ID, triObjectClassID,
                                       "Compound Objects",
                                       []() -> Animatable* { return new TriObject; });
    return &desc;
}
