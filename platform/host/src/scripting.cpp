/*
 * Gathers printed text in one process-wide string until TakeListenerOutput hands it over, leaving
 * the string empty.
 */
#include "host/scripting.h"

namespace host {

namespace {
std::string& listener() {
    static std::string text;
    return text;
}
}  // namespace

void ListenerPrint(const char* text) {
    if (text)
        listener() += text;
}

std::string TakeListenerOutput() {
    std::string out;
    out.swap(listener());
    return out;
}

}  // namespace host
