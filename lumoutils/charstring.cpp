/*
 * Keeps text in a counted heap buffer that copies share until one of them changes it. Copying and
 * assigning a string only move counts, while assign and append go through CharString::resize,
 * which leaves the writer with a buffer of its own. A null buffer and a buffer with null data both
 * read as empty, so data is checked after a resize before anything is copied in.
 */
#include "charstring.h"

#include <cstdlib>
#include <cstring>

namespace LumoUtils {

int copyBounded(char* dst, const char* src, int size) {
    if (size <= 0)
        return 0;
    int n = 0;
    // The last byte is kept for the terminator: "abcdef" with size 4 copies "abc" and answers 4.
    while (n < size - 1 && src[n] != '\0') {
        dst[n] = src[n];
        ++n;
    }
    dst[n] = '\0';
    return n + 1;
}

CharStringBuf::CharStringBuf(int size) {
    resize(size);
}

CharStringBuf::~CharStringBuf() {
    std::free(data);
    data = nullptr;
    refcount = 0;
}

char* CharStringBuf::resize(int size) {
    if (size <= 0) {
        std::free(data);
        data = nullptr;
        return nullptr;
    }
    // A failed realloc keeps the old block; dropping it rather than leaking it leaves the
    // writers to see null and skip their copy.
    char* grown = static_cast<char*>(std::realloc(data, static_cast<size_t>(size)));
    if (!grown)
        std::free(data);
    data = grown;
    return data;
}

CharString::CharString(const char* text) {
    if (!text)
        return;
    int size = static_cast<int>(std::strlen(text)) + 1;
    buf_ = new CharStringBuf(size);
    if (buf_->data)
        copyBounded(buf_->data, text, size);
}

CharString::CharString(const char* text, int len) {
    if (!text || len <= 0)
        return;
    resize(len, false);
    if (!buf_->data)
        return;
    int n = 0;
    // Stops at len as well as at a terminator, so text needs no terminator if it holds len
    // characters. For "ab" and 10 the buffer has 11 bytes but the length is 2.
    while (n < len && text[n] != '\0') {
        buf_->data[n] = text[n];
        ++n;
    }
    buf_->data[n] = '\0';
}

CharString::CharString(const CharString& other) : buf_(other.buf_) {
    if (buf_)
        ++buf_->refcount;
}

CharString& CharString::operator=(const CharString& other) {
    // Raise first so that assigning a string to itself (or to a sharer) never frees the buffer.
    CharStringBuf* b = other.buf_;
    if (b)
        ++b->refcount;
    release();
    buf_ = b;
    return *this;
}

void CharString::release() {
    if (buf_ && --buf_->refcount == 0)
        delete buf_;
    buf_ = nullptr;
}

void CharString::assign(const char* text) {
    if (!text) {
        release();
        return;
    }
    int len = static_cast<int>(std::strlen(text));
    resize(len, false);
    if (buf_->data)
        std::memcpy(buf_->data, text, static_cast<size_t>(len) + 1);
}

void CharString::resize(int len, bool keep) {
    if (len < 0)
        len = 0;
    if (!buf_) {
        buf_ = new CharStringBuf(len + 1);
    } else if (buf_->refcount < 2) {
        buf_->resize(len + 1);
    } else {
        auto* split = new CharStringBuf(len + 1);
        if (keep && split->data && buf_->data)
            copyBounded(split->data, buf_->data, len + 1);
        // The old text has been copied by now. With a count of two or more this only lowers it,
        // and the other sharers keep the buffer.
        release();
        buf_ = split;
    }
}

void CharString::append(const char* text) {
    if (!text)
        return;
    if (!buf_) {
        assign(text);
        return;
    }
    // The old length marks where the new text starts, so it is taken before the resize. "abc" plus
    // "def" gives a total of 6, a 7-byte buffer and a copy of 4 bytes at offset 3.
    int old = length();
    int total = old + static_cast<int>(std::strlen(text));
    resize(total, true);
    char* d = buf_->data;
    if (!d)
        return;
    copyBounded(d + old, text, total - old + 1);
}

void CharString::append(const CharString& other) {
    if (other.ptr())
        append(other.ptr());
}

int CharString::length() const {
    return buf_ && buf_->data ? static_cast<int>(std::strlen(buf_->data)) : 0;
}

}  // namespace LumoUtils
