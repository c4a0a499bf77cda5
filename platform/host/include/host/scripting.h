// What the host's scripting offers plug-ins beyond function publishing: the listener, the
// window scripts print to, and the runtime error a function throws to stop a script.
#pragma once

#include <stdexcept>
#include <string>

namespace host {

// Appends to the listener's output.
void ListenerPrint(const char* text);
// Everything printed since the last take, which empties it.
std::string TakeListenerOutput();

// Thrown by a scripted function: the script stops and its text is shown.
class ScriptRuntimeError : public std::runtime_error {
  public:
    explicit ScriptRuntimeError(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace host
