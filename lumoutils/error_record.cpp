#include "error_record.h"

#include <cstdarg>
#include <cstdio>
#include <new>

namespace LumoUtils {

namespace {

void formatText(ErrorRecord& r, const char* format, va_list args) {
    r.text[0] = '\0';
    if (format)
        std::vsnprintf(r.text, ErrorRecord::kTextSize, format, args);
    r.text[ErrorRecord::kTextSize - 1] = '\0';
}

// A new record of one reference with this code and text; null when memory is out, so that a
// reader reporting a failed allocation does not throw from its report.
ErrorRecord* newRecord(int code, const char* format, va_list args) {
    auto* r = new (std::nothrow) ErrorRecord;
    if (!r)
        return nullptr;
    r->init();
    formatText(*r, format, args);
    r->code = code;
    return r;
}

}  // namespace

void ErrorRecord::init() {
    userData = nullptr;
    cause = nullptr;
    text[0] = '\0';
    code = 0;
    refcount = 1;
}

// The cause belongs to the record, not to one handle: it is let go only when the record itself
// dies, so releasing one of several handles leaves the others their whole chain.
void ErrorRecord::release() {
    if (--refcount > 0)
        return;
    if (cause) {
        cause->release();
        cause = nullptr;
    }
    delete this;
}

ErrorHandle& makeErrorRecord(ErrorHandle& out, void* userData, int code, const char* format, ...) {
    va_list args;
    va_start(args, format);
    ErrorRecord* r = newRecord(code, format, args);
    va_end(args);
    if (!r)
        return out;
    r->userData = userData;
    out = r;
    return out;
}

ErrorHandle& makeErrorRecordWithCause(ErrorHandle& out, const ErrorHandle& cause, int code,
                                      const char* format, ...) {
    va_list args;
    va_start(args, format);
    ErrorRecord* r = newRecord(code, format, args);
    va_end(args);
    if (!r)
        return out;
    copyErrorHandle(r->cause, cause);
    out = r;
    return out;
}

void copyErrorHandle(ErrorHandle& dst, const ErrorHandle& src) {
    dst = src;
    if (src)
        ++src->refcount;
}

void releaseErrorRecord(ErrorHandle& h) {
    if (h)
        h->release();
    h = nullptr;
}

}  // namespace LumoUtils
