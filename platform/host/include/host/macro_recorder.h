// The host's macro recorder: while the user has it on, what is done in the scene is written
// to the listener as script lines. A creation is one pending line that the creating code
// emits once the object is complete, or cancels when the creation is given up; a parameter
// set while recording is a line of its own. Code that changes a parameter for its own
// bookkeeping switches recording off around the change.
#pragma once

#include <string>

#include <windows.h>

class ClassDesc;

class MacroRecorder {
  public:
    // The user's switch (the listener's "Macro Recorder" item); off at start-up.
    void SetOn(bool on) { on_ = on; }
    // Recording now: switched on and not disabled.
    BOOL Enabled() const { return on_ && disabled_ == 0 ? TRUE : FALSE; }
    // Nest: recording comes back with the last Enable.
    void Disable() { ++disabled_; }
    void Enable() {
        if (disabled_ > 0)
            --disabled_;
    }

    // Starts the pending creation line of a class ("Name ()"), replacing one not emitted.
    void BeginCreate(ClassDesc* cd);
    // Adds "name:value" to the pending line; nothing without one.
    void SetProperty(const char* name, const std::string& value);
    // The pending line to the listener (while recording), then forgets it.
    void EmitScript();
    // Forgets the pending line.
    void Cancel() { pending_.clear(); }
    const std::string& Pending() const { return pending_; }

    // What a parameter block reports of a parameter set: "$.name = value" while recording.
    void ParamSet(const char* name, const std::string& value);

  private:
    bool on_ = false;
    int disabled_ = 0;
    std::string pending_;
};

// The running host's recorder.
extern MacroRecorder* macroRecorder;
