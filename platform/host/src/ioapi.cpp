/*
 * Writes and reads a byte stream of nested chunks, each with a header giving its id and total
 * length. Saving appends to one buffer and fills in a chunk's length when it is closed; loading
 * moves one position through the bytes and keeps a stack of open chunks. Opens and closes must
 * pair up on both sides. Pointers to objects travel as table indices, and the loader writes the
 * real pointers into recorded slots once the objects are known.
 */
#include "host/ioapi.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kHeaderBytes = 6;

// Two id bytes, then four length bytes, low byte first: id 0x1234 with length 10 gives 34 12 0A 00
// 00 00. The six bytes must already exist in the buffer.
void putHeader(std::vector<std::uint8_t>& out, std::size_t at, USHORT id, std::uint32_t length) {
    out[at] = static_cast<std::uint8_t>(id & 0xff);
    out[at + 1] = static_cast<std::uint8_t>(id >> 8);
    for (int i = 0; i < 4; ++i)
        out[at + 2 + i] = static_cast<std::uint8_t>(length >> (8 * i));
}

}  // namespace

// Keeps an offset and not a pointer, since the buffer can move as it grows. The length stays 0
// until EndChunk.
void ISave::BeginChunk(USHORT id) {
    open_.push_back(bytes_.size());
    bytes_.resize(bytes_.size() + kHeaderBytes);
    putHeader(bytes_, open_.back(), id, 0);
}

// The length counts the header and any nested chunks, so a chunk holding 4 bytes gets 10.
void ISave::EndChunk() {
    if (open_.empty())
        return;
    std::size_t at = open_.back();
    open_.pop_back();
    USHORT id = static_cast<USHORT>(bytes_[at] | (bytes_[at + 1] << 8));
    putHeader(bytes_, at, id, static_cast<std::uint32_t>(bytes_.size() - at));
}

IOResult ISave::Write(const void* data, ULONG bytes, ULONG* written) {
    if (written)
        *written = 0;
    if (!data && bytes)
        return IO_ERROR;
    auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + bytes);
    if (written)
        *written = bytes;
    return IO_OK;
}

IOResult ISave::WriteCString(const char* text) {
    if (!text)
        text = "";
    ULONG n = 0;
    return Write(text, static_cast<ULONG>(std::strlen(text) + 1), &n);
}

// Null and unlisted objects both give -1, which ResolveBackpatches turns back into null.
int ISave::GetRefID(void* object) {
    if (!object)
        return -1;
    for (std::size_t i = 0; i < objects_.size(); ++i)
        if (objects_[i] == object)
            return static_cast<int>(i);
    return -1;
}

// IO_END means the level is used up; a partial header, or a length under 6 or past the level's
// end, is IO_ERROR. The position moves only on success.
IOResult ILoad::OpenChunk() {
    std::size_t end = levelEnd();
    if (pos_ >= end)
        return IO_END;
    if (end - pos_ < kHeaderBytes)
        return IO_ERROR;
    const std::uint8_t* h = data_ + pos_;
    USHORT id = static_cast<USHORT>(h[0] | (h[1] << 8));
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i)
        length |= static_cast<std::uint32_t>(h[2 + i]) << (8 * i);
    if (length < kHeaderBytes || length > end - pos_)
        return IO_ERROR;
    open_.push_back({pos_, pos_ + length, id});
    pos_ += kHeaderBytes;
    return IO_OK;
}

USHORT ILoad::PeekNextChunkID() const {
    std::size_t end = levelEnd();
    if (pos_ >= end || end - pos_ < kHeaderBytes)
        return 0;
    const std::uint8_t* h = data_ + pos_;
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i)
        length |= static_cast<std::uint32_t>(h[2 + i]) << (8 * i);
    if (length < kHeaderBytes || length > end - pos_)
        return 0;
    return static_cast<USHORT>(h[0] | (h[1] << 8));
}

void ILoad::RegisterPostLoadCallback(PostLoadCallback* cb) {
    if (cb)
        postLoad_.push_back(cb);
}

// The list is swapped out first, so a callback registered during the run waits for the next one.
// Lower priorities go first, and equal ones keep their registration order.
void ILoad::RunPostLoadCallbacks() {
    std::vector<PostLoadCallback*> todo;
    todo.swap(postLoad_);
    std::stable_sort(todo.begin(), todo.end(), [](PostLoadCallback* a, PostLoadCallback* b) {
        return a->Priority() < b->Priority();
    });
    for (PostLoadCallback* cb : todo)
        cb->proc(this);
}

USHORT ILoad::CurChunkID() const {
    return open_.empty() ? 0 : open_.back().id;
}

ULONG ILoad::CurChunkLength() const {
    return open_.empty() ? 0
                         : static_cast<ULONG>(open_.back().end - open_.back().start - kHeaderBytes);
}

// A request beyond the level copies what is left, reports that count and returns IO_ERROR.
IOResult ILoad::Read(void* buffer, ULONG bytes, ULONG* read) {
    std::size_t left = levelEnd() - pos_;
    std::size_t n = bytes <= left ? bytes : left;
    if (n && buffer)
        std::memcpy(buffer, data_ + pos_, n);
    pos_ += n;
    if (read)
        *read = static_cast<ULONG>(n);
    return n == bytes && (buffer || !bytes) ? IO_OK : IO_ERROR;
}

// The text lives in the loader's own buffer, so the next call overwrites it.
IOResult ILoad::ReadCStringChunk(char** text) {
    if (!text || open_.empty())
        return IO_ERROR;
    std::size_t end = levelEnd();
    text_.assign(reinterpret_cast<const char*>(data_ + pos_), end - pos_);
    pos_ = end;
    // Stop at the terminator; a text without one is still ended safely.
    text_.resize(std::strlen(text_.c_str()));
    *text = text_.data();
    return IO_OK;
}

// Jumps to the chunk's end however much was read, so unknown content is skipped.
IOResult ILoad::CloseChunk() {
    if (open_.empty())
        return IO_ERROR;
    pos_ = open_.back().end;
    open_.pop_back();
    return IO_OK;
}

void ILoad::RecordBackpatch(int refId, void** slot) {
    if (slot)
        patches_.emplace_back(refId, slot);
}

// Recorded slots must stay valid until this runs.
void ILoad::ResolveBackpatches(const std::vector<void*>& objects) {
    for (auto [id, slot] : patches_)
        *slot = id >= 0 && static_cast<std::size_t>(id) < objects.size() ? objects[id] : nullptr;
    patches_.clear();
}

IOResult ReadChunks(ILoad* iload, const std::function<IOResult(USHORT id)>& read) {
    IOResult res;
    while ((res = iload->OpenChunk()) == IO_OK) {
        IOResult inner = read(iload->CurChunkID());
        // Closed before the callback's result is checked, so the chunk does not stay open after a
        // failure. The callback must close any chunk it opens itself.
        IOResult closed = iload->CloseChunk();
        if (inner != IO_OK)
            return inner;
        if (closed != IO_OK)
            return closed;
    }
    // The end of the level is success; a cut-off or overlong header is not.
    return res == IO_END ? IO_OK : res;
}
