/*
 * Saves and loads an effect's name as one chunk, and forwards post-load callbacks to the loader,
 * ignoring a null loader.
 */
#include "host/render_element.h"

#include "host/ioapi.h"

namespace {
constexpr USHORT kNameChunk = kSpecialFXNameChunk;
}  // namespace

IOResult SpecialFX::Save(ISave* isave) {
    isave->BeginChunk(kNameChunk);
    IOResult r = isave->WriteCString(name.c_str());
    isave->EndChunk();
    return r;
}

IOResult SpecialFX::Load(ILoad* iload) {
    IOResult r;
    // Chunks with other ids are opened and closed unread, so additional ones do no harm. Without a
    // name chunk the current name stays.
    while ((r = iload->OpenChunk()) == IO_OK) {
        if (iload->CurChunkID() == kNameChunk) {
            char* text = nullptr;
            if (iload->ReadCStringChunk(&text) != IO_OK)
                return IO_ERROR;
            name = text ? text : "";
        }
        if (iload->CloseChunk() != IO_OK)
            return IO_ERROR;
    }
    // Running out of chunks is the normal end of the loop, so IO_END counts as success.
    return r == IO_END ? IO_OK : r;
}

namespace host {

void RegisterPostLoadCallback(ILoad* iload, PostLoadCallback* cb) {
    if (iload)
        iload->RegisterPostLoadCallback(cb);
}

void RunPostLoadCallbacks(ILoad* iload) {
    if (iload)
        iload->RunPostLoadCallbacks();
}

}  // namespace host
