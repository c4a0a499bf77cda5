// A reference-counted, copy-on-write C string: copies share one buffer, and every writer first
// splits a shared buffer off. Counts are plain integers: one thread uses a string at a time.
#pragma once

namespace LumoUtils {

// Copies src into dst (which holds size bytes) up to its terminator or size - 1 characters,
// terminates, and answers the characters copied plus one; writes nothing for size <= 0.
int copyBounded(char* dst, const char* src, int size);

class CharStringBuf {
  public:
    explicit CharStringBuf(int size);
    virtual ~CharStringBuf();
    CharStringBuf(const CharStringBuf&) = delete;
    CharStringBuf& operator=(const CharStringBuf&) = delete;

    // Gives the block exactly size bytes, keeping the old contents up to that size; 0 frees it.
    virtual char* resize(int size);

    char* data = nullptr;
    int refcount = 1;
};

class CharString {
  public:
    CharString() = default;
    CharString(const char* text);  // NOLINT: strings convert from C text as the callers expect
    CharString(const char* text, int len);
    CharString(const CharString& other);
    CharString& operator=(const CharString& other);
    ~CharString() { release(); }

    void assign(const char* text);
    // Makes the buffer private and len + 1 bytes long; keep copies the old text into a split.
    void resize(int len, bool keep);
    void append(const char* text);
    void append(const CharString& other);
    void release();

    int length() const;
    // The characters, or null for the empty string (callers read null as "").
    const char* ptr() const { return buf_ ? buf_->data : nullptr; }
    char& operator[](int i) { return buf_->data[i]; }
    char operator[](int i) const { return buf_->data[i]; }

    // For tests and diagnostics: how many strings share this one's buffer (0 when empty).
    int shareCount() const { return buf_ ? buf_->refcount : 0; }

  private:
    CharStringBuf* buf_ = nullptr;
};

}  // namespace LumoUtils
