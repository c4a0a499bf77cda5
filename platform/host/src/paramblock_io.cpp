// Saving and loading a parameter block: a header chunk, then one chunk per parameter. Values
// read back are checked against the descriptor: unknown ids and changed types are skipped,
// numbers are clamped to their ranges and counts are bounded by the chunk that holds them.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/ioapi.h"
#include "host/iparamb2.h"
#include "host/iparamm2.h"

namespace {

constexpr USHORT kHeaderChunk = 0x0100;
// Save writes and Load reads the fields of this chunk in one fixed order without tags, so a change
// to either method has to be matched in the other.
constexpr USHORT kParamChunk = 0x0110;
// The fewest bytes a stored value takes: number, vector, text length, reference, key count.
constexpr ULONG kMinValueBytes = 8 + 12 + 4 + 4 + 4;
// A key is stored as its time, its number and its point, 24 bytes together.
constexpr ULONG kKeyBytes = 4 + 8 + 12;

// The three floats go through an array, so the stream gets 12 bytes in x, y, z order however
// Point3 lays out its members.
IOResult writePoint(ISave* s, const Point3& p) {
    float f[3] = {p.x, p.y, p.z};
    ULONG n;
    return s->Write(f, sizeof f, &n);
}

IOResult readPoint(ILoad* l, Point3& p) {
    float f[3];
    ULONG n;
    IOResult r = l->Read(f, sizeof f, &n);
    // On a failed read p keeps its old value, and the caller gives up on the result code.
    if (r == IO_OK)
        p = {f[0], f[1], f[2]};
    return r;
}

// One NaN or infinite component is enough to make the whole point count as not finite.
bool finite(const Point3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

}  // namespace

IOResult IParamBlock2::Save(ISave* isave) {
    isave->BeginChunk(kHeaderChunk);
    WriteValue(isave, static_cast<std::int16_t>(desc_->ID));
    // The count goes in the header because Load needs it before it can judge the reference indexes
    // in the parameter chunks.
    WriteValue(isave, static_cast<std::int32_t>(refs_.size()));
    isave->EndChunk();
    for (const Entry& e : entries_) {
        if (e.def->flags & P_TRANSIENT)
            continue;
        isave->BeginChunk(kParamChunk);
        WriteValue(isave, static_cast<std::int16_t>(e.def->ID));
        WriteValue(isave, static_cast<std::int32_t>(e.def->type));
        WriteValue(isave, static_cast<std::uint32_t>(e.values.size()));
        for (const Value& v : e.values) {
            WriteValue(isave, v.num);
            writePoint(isave, v.p);
            // The text is stored as a byte length and then the bytes, with no terminator, so an
            // empty text takes only the four length bytes.
            WriteValue(isave, static_cast<std::uint32_t>(v.text.size()));
            ULONG n;
            isave->Write(v.text.data(), static_cast<ULONG>(v.text.size()), &n);
            // What is stored is an index into refs_, with -1 for a value that refers to nothing.
            WriteValue(isave, static_cast<std::int32_t>(v.ref));
            WriteValue(isave, static_cast<std::uint32_t>(v.keys.size()));
            for (const Key& k : v.keys) {
                WriteValue(isave, static_cast<std::int32_t>(k.t));
                WriteValue(isave, k.num);
                writePoint(isave, k.p);
            }
        }
        isave->EndChunk();
    }
    return IO_OK;
}

// Each parameter is read and checked in a local vector and moved into its entry only when
// complete. An error inside a chunk therefore leaves that parameter as it was, while chunks
// handled earlier have already taken effect.
IOResult IParamBlock2::Load(ILoad* iload) {
    IOResult res;
    while ((res = iload->OpenChunk()) == IO_OK) {
        if (iload->CurChunkID() == kHeaderChunk) {
            std::int16_t id = 0;
            std::int32_t numRefs = 0;
            if (ReadValue(iload, id) != IO_OK || ReadValue(iload, numRefs) != IO_OK)
                return IO_ERROR;
            // Each reference of a block belongs to one stored value, so a sound count is small.
            if (id != desc_->ID || numRefs < 0 || numRefs > (1 << 20))
                return IO_ERROR;
            // Old targets are let go through ReplaceReference before the array is overwritten, so
            // the reference system hears of each one.
            for (int i = 0; i < NumRefs(); ++i)
                if (refs_[i])
                    ReplaceReference(i, nullptr);
            refs_.assign(numRefs, nullptr);
            // The old indexes meant slots of the previous array. Left alone, they would point at
            // unrelated slots of the new one.
            for (Entry& e : entries_)
                for (Value& v : e.values)
                    v.ref = -1;
        } else if (iload->CurChunkID() == kParamChunk) {
            std::int16_t id = 0;
            std::int32_t type = 0;
            std::uint32_t count = 0;
            if (ReadValue(iload, id) != IO_OK || ReadValue(iload, type) != IO_OK ||
                ReadValue(iload, count) != IO_OK)
                return IO_ERROR;
            // This comes before the vector is made, so a damaged count can't ask for a huge
            // allocation. A value takes at least 32 bytes, so a chunk of 320 bytes can hold at
            // most 10. Dividing the length avoids the overflow that multiplying the count could
            // cause.
            if (count > iload->CurChunkLength() / kMinValueBytes)
                return IO_ERROR;
            std::vector<Value> values(count);
            for (Value& v : values) {
                std::uint32_t textBytes = 0, numKeys = 0;
                std::int32_t ref = -1;
                if (ReadValue(iload, v.num) != IO_OK || readPoint(iload, v.p) != IO_OK ||
                    ReadValue(iload, textBytes) != IO_OK || textBytes > iload->CurChunkLength())
                    return IO_ERROR;
                v.text.resize(textBytes);
                ULONG n;
                if (iload->Read(v.text.data(), textBytes, &n) != IO_OK ||
                    ReadValue(iload, ref) != IO_OK || ReadValue(iload, numKeys) != IO_OK ||
                    numKeys > iload->CurChunkLength() / kKeyBytes)
                    return IO_ERROR;
                // With two reference slots, indexes 0 and 1 are kept and 2 becomes -1. This relies
                // on the header chunk having come first and sized the array.
                v.ref = ref >= 0 && ref < NumRefs() ? ref : -1;
                v.keys.resize(numKeys);
                for (Key& k : v.keys) {
                    std::int32_t t = 0;
                    if (ReadValue(iload, t) != IO_OK || ReadValue(iload, k.num) != IO_OK ||
                        readPoint(iload, k.p) != IO_OK)
                        return IO_ERROR;
                    k.t = t;
                }
            }
            Entry* e = find(id);
            // A table may hold any number of values, even none, but a plain parameter must have
            // exactly one.
            bool fits = e && e->def->type == type && (IsTab(e->def->type) || count == 1);
            if (fits) {
                for (Value& v : values) {
                    // A hand-edited or damaged file must not put values outside the ranges
                    // that the code reading them relies on.
                    if (!std::isfinite(v.num))
                        v.num = e->def->default_value;
                    // The default replaces NaN and infinity first, because a NaN compares false
                    // with both ends of a range.
                    v.num = clamp(*e->def, v.num);
                    if (!finite(v.p))
                        v.p = e->def->default_point;
                    // A broken key is dropped instead of being given a default, which would add a
                    // false point to the animation.
                    std::erase_if(
                        v.keys, [](const Key& k) { return !std::isfinite(k.num) || !finite(k.p); });
                    for (Key& k : v.keys)
                        k.num = clamp(*e->def, k.num);
                    // Sorting must come first, because std::unique only compares neighbours. Key
                    // times 320, 0, 320 become 0, 320, 320 and then 0, 320.
                    std::sort(v.keys.begin(), v.keys.end(),
                              [](const Key& a, const Key& b) { return a.t < b.t; });
                    v.keys.erase(std::unique(v.keys.begin(), v.keys.end(),
                                             [](const Key& a, const Key& b) { return a.t == b.t; }),
                                 v.keys.end());
                }
                e->values = std::move(values);
            }
        }
        iload->CloseChunk();
    }
    // The loop stops at the first result other than IO_OK, and just IO_ERROR counts as failure.
    // Running out of chunks is the normal end.
    if (res == IO_ERROR)
        return IO_ERROR;
    invalidateMaps();
    return IO_OK;
}
