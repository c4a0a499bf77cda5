// Errors that file readers hand back: a reference-counted message with a code and the record it
// wraps. A handle is a plain pointer (null: no error); counts are not synchronised, so one record
// is used by one thread at a time.
#pragma once

namespace LumoUtils {

struct ErrorRecord {
    static constexpr int kTextSize = 512;

    void* userData = nullptr;
    char text[kTextSize] = {};
    int code = 0;
    ErrorRecord* cause = nullptr;
    int refcount = 1;

    void init();
    // Drops this holder's count; the last holder frees the record and lets go of its cause.
    void release();
};

using ErrorHandle = ErrorRecord*;

// Leaves `out` as it was when the record cannot be allocated.
ErrorHandle& makeErrorRecord(ErrorHandle& out, void* userData, int code, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Makes a record that wraps cause: the new record holds its own count on it.
ErrorHandle& makeErrorRecordWithCause(ErrorHandle& out, const ErrorHandle& cause, int code,
                                      const char* format, ...)
    __attribute__((format(printf, 4, 5)));
inline bool hasError(const ErrorHandle& h) {
    return h != nullptr;
}
void copyErrorHandle(ErrorHandle& dst, const ErrorHandle& src);
void releaseErrorRecord(ErrorHandle& h);

}  // namespace LumoUtils
