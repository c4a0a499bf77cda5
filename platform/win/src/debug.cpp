/*
 * Sends debug text and message boxes to replaceable callbacks instead of a debugger or a screen.
 * Both end in one log function, which writes to the installed sink or else to stderr; a message
 * box then asks its handler for the button pressed. Sink, switch and handler are process-wide,
 * each behind its own mutex.
 */
#include "win/debug.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex sinkMutex;
win::LogSink& sink() {
    static win::LogSink s;
    return s;
}

std::mutex debugMutex;
bool debugOutputShown = true;

std::mutex boxMutex;
win::MessageBoxHandler& boxHandler() {
    static win::MessageBoxHandler h;
    return h;
}

}  // namespace

namespace win {

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler h) {
    std::lock_guard lock(boxMutex);
    std::swap(boxHandler(), h);
    return h;
}

ScriptedMessageBoxes::ScriptedMessageBoxes(std::vector<int> answers)
    : state_(std::make_shared<State>()) {
    state_->answers = std::move(answers);
    // The handler shares the state instead of pointing at this object, so a copy still held by a
    // running MessageBoxA outlives the script.
    std::shared_ptr<State> state = state_;
    previous_ = setMessageBoxHandler(
        [state](const std::string& text, const std::string& caption, UINT type) {
            state->boxes.push_back({text, caption, type});
            if (state->next < state->answers.size())
                return state->answers[state->next++];
            // The low four bits hold the button set, so MB_YESNO with an icon, 0x24, still gives
            // 4.
            return (type & 0xf) == MB_YESNO ? IDYES : IDOK;
        });
}

ScriptedMessageBoxes::~ScriptedMessageBoxes() {
    setMessageBoxHandler(std::move(previous_));
}

void showDebugOutput(bool on) {
    std::lock_guard lock(debugMutex);
    debugOutputShown = on;
}

void setLogSink(LogSink s) {
    std::lock_guard lock(sinkMutex);
    sink() = std::move(s);
}

void log(const std::string& line) {
    // Held while the sink runs, so a sink must not log or replace itself: the mutex isn't
    // recursive.
    std::lock_guard lock(sinkMutex);
    if (sink())
        sink()(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace win

void OutputDebugStringA(LPCSTR text) {
    {
        std::lock_guard lock(debugMutex);
        if (!debugOutputShown)
            return;
    }
    std::string line = text ? text : "";
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    win::log(line);
}

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    std::string t = text ? text : "", c = caption ? caption : "";
    win::log(c + ": " + t);
    win::MessageBoxHandler h;
    {
        std::lock_guard lock(boxMutex);
        // Copied so that the call happens outside the lock, which lets a handler open another box
        // or install a new handler.
        h = boxHandler();
    }
    if (h)
        return h(t, c, type);
    return (type & 0xf) == MB_YESNO ? IDYES : IDOK;
}
