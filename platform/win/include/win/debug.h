// Diagnostics: debugger output and message boxes, both as log lines on a headless machine.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "win/types.h"

#define MB_OK 0x0
#define MB_OKCANCEL 0x1
#define MB_YESNO 0x4
#define MB_ICONERROR 0x10
#define MB_ICONQUESTION 0x20
#define MB_ICONSTOP MB_ICONERROR
#define MB_ICONWARNING 0x30
#define MB_ICONINFORMATION 0x40
#define IDOK 1
#define IDCANCEL 2
#define IDYES 6
#define IDNO 7

void OutputDebugStringA(LPCSTR text);
// Writes "caption: text" to the log, then answers what the installed message-box handler
// answers, or without one the default button (IDOK, or IDYES).
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

namespace win {
// Where log lines go; stderr unless a test or the host redirects it.
using LogSink = std::function<void(const std::string&)>;
void setLogSink(LogSink sink);
// Whether the debugger output (OutputDebugStringA) goes to the log, as it does by default; a
// host without a debugger attached turns it off.
void showDebugOutput(bool on);
void log(const std::string& line);

// Answers message boxes as a user would (a test's or a host's); the previous one is returned.
using MessageBoxHandler =
    std::function<int(const std::string& text, const std::string& caption, UINT type)>;
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);

// A user's answers given in advance: while it lives, message boxes take the next answer of the
// script (the default button once it runs out) and are kept in the order asked. The handler
// before it comes back when it goes.
class ScriptedMessageBoxes {
  public:
    struct Box {
        std::string text, caption;
        UINT type;
    };
    explicit ScriptedMessageBoxes(std::vector<int> answers);
    ~ScriptedMessageBoxes();
    ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
    ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

    const std::vector<Box>& boxes() const { return state_->boxes; }

  private:
    struct State {
        std::vector<int> answers;
        std::size_t next = 0;
        std::vector<Box> boxes;
    };
    std::shared_ptr<State> state_;
    MessageBoxHandler previous_;
};
}  // namespace win
