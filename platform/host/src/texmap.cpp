/*
 * Writes the name and flags of a MtlBase as two chunks and reads them back by id, so their order
 * doesn't matter and an unknown chunk is skipped.
 */
#include "host/texmap.h"

#include "host/ioapi.h"

namespace {
constexpr USHORT kNameChunk = 0x4001;
constexpr USHORT kFlagsChunk = 0x4002;
}  // namespace

IOResult MtlBase::SaveBase(ISave* isave) {
    isave->BeginChunk(kNameChunk);
    IOResult res = isave->WriteCString(name_.c_str());
    // Ended before the result is tested, so a failed write doesn't leave the chunk open.
    isave->EndChunk();
    if (res != IO_OK)
        return res;
    isave->BeginChunk(kFlagsChunk);
    res = WriteValue(isave, flags_);
    isave->EndChunk();
    return res;
}

IOResult MtlBase::LoadBase(ILoad* iload) {
    IOResult res;
    while ((res = iload->OpenChunk()) == IO_OK) {
        switch (iload->CurChunkID()) {
            case kNameChunk: {
                char* text = nullptr;
                res = iload->ReadCStringChunk(&text);
                if (res == IO_OK)
                    name_ = text;
                break;
            }
            case kFlagsChunk:
                res = ReadValue(iload, flags_);
                break;
            default:
                break;
        }
        // The close comes first in the test, so the chunk is closed even when its read failed.
        if (iload->CloseChunk() != IO_OK || res != IO_OK)
            return IO_ERROR;
    }
    // IO_END only means that no chunk is left, which is how a good load ends.
    return res == IO_END ? IO_OK : res;
}
