// Scene-file input and output: a tree of chunks, each a 16-bit id and a 32-bit length that
// covers its 6-byte header, its data and its sub-chunks. Objects write their own chunks
// inside the chunk the scene gives them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/ref.h"

using USHORT = std::uint16_t;

class ISave {
  public:
    void BeginChunk(USHORT id);
    void EndChunk();
    IOResult Write(const void* data, ULONG bytes, ULONG* written);
    // The text and its terminating zero.
    IOResult WriteCString(const char* text);
    // The scene-wide id of an object saved in this file, -1 for null or an object not saved.
    int GetRefID(void* object);

    // Host side: the file's bytes, and the ids the scene gave its objects.
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    void SetRefIDs(std::vector<void*> objects) { objects_ = std::move(objects); }

  private:
    std::vector<std::uint8_t> bytes_;
    std::vector<std::size_t> open_;  // offsets of the headers of chunks begun and not ended
    std::vector<void*> objects_;
};

// Work an object asks the loader to do once the whole scene is read and linked: callbacks
// run in order of Priority (0 first; 5 is the usual), in registration order within one.
class PostLoadCallback {
  public:
    virtual ~PostLoadCallback() = default;
    virtual void proc(ILoad* iload) = 0;
    virtual int Priority() { return 5; }
};

class ILoad {
  public:
    ILoad(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // Enters the next chunk at the current level: IO_OK, IO_END when the level holds no more,
    // IO_ERROR when the header is cut off or its length does not fit inside its parent.
    IOResult OpenChunk();
    USHORT CurChunkID() const;
    // The id of the chunk OpenChunk would enter next at this level, without entering it; 0
    // when the level holds no more (or the next header is damaged).
    USHORT PeekNextChunkID() const;
    // Bytes of the current chunk after its header.
    ULONG CurChunkLength() const;
    // Reads from the current chunk; asking for more than is left reads what is left and
    // answers IO_ERROR.
    IOResult Read(void* buffer, ULONG bytes, ULONG* read);
    // The rest of the current chunk as a text; the buffer stays valid until the next call.
    IOResult ReadCStringChunk(char** text);
    // Leaves the current chunk, skipping what was not read.
    IOResult CloseChunk();
    // How many chunks are open: a host checks that an object's Load closed what it opened.
    int Depth() const { return static_cast<int>(open_.size()); }

    // Asks for *slot to be set to the object of scene id `refId` once all objects are loaded.
    void RecordBackpatch(int refId, void** slot);
    // Host side: resolves the recorded slots against the loaded objects.
    void ResolveBackpatches(const std::vector<void*>& objects);

    void RegisterPostLoadCallback(PostLoadCallback* cb);
    // Host side: runs the registered callbacks by priority and forgets them.
    void RunPostLoadCallbacks();

  private:
    std::size_t levelEnd() const { return open_.empty() ? size_ : open_.back().end; }
    struct Open {
        std::size_t start, end;
        USHORT id;
    };
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::vector<Open> open_;
    std::string text_;
    std::vector<std::pair<int, void**>> patches_;
    std::vector<PostLoadCallback*> postLoad_;
};

// Reads and writes of plain values, checked: each answers IO_OK or IO_ERROR.
template <typename T>
IOResult WriteValue(ISave* s, const T& v) {
    ULONG n = 0;
    return s->Write(&v, sizeof v, &n);
}
template <typename T>
IOResult ReadValue(ILoad* l, T& v) {
    ULONG n = 0;
    return l->Read(&v, sizeof v, &n);
}

// Reads the chunks at the loader's level in order: `read` reads one (its id given) and answers
// IO_OK for one it does not know. The first failure, of a read or of a chunk's frame, ends it;
// the level's end is success.
IOResult ReadChunks(ILoad* iload, const std::function<IOResult(USHORT id)>& read);
