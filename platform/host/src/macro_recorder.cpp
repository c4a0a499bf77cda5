/*
 * Collects a creation expression piece by piece and prints it to the listener: BeginCreate starts
 * it, SetProperty adds arguments, and EmitScript prints and clears it. ParamSet prints its
 * assignment at once and leaves the pending text alone.
 */
#include "host/macro_recorder.h"

#include "host/classdesc.h"
#include "host/scripting.h"

namespace {
MacroRecorder theRecorder;
}

MacroRecorder* macroRecorder = &theRecorder;

void MacroRecorder::BeginCreate(ClassDesc* cd) {
    const char* name = cd ? cd->InternalName() : nullptr;
    if (!name && cd)
        name = cd->ClassName();
    // With no name the text is empty, which makes the following SetProperty and EmitScript calls
    // do nothing.
    pending_ = name ? std::string(name) + " ()" : std::string();
}

void MacroRecorder::SetProperty(const char* name, const std::string& value) {
    if (pending_.empty() || !name)
        return;
    // "Name ()" takes its first argument in place of the empty parentheses.
    if (pending_.size() >= 3 && pending_.compare(pending_.size() - 3, 3, " ()") == 0)
        pending_.resize(pending_.size() - 3);
    // "Box ()" given length 10 becomes "Box length:10"; a width of 5 then makes it "Box length:10
    // width:5".
    pending_ += ' ';
    pending_ += name;
    pending_ += ':';
    pending_ += value;
}

void MacroRecorder::EmitScript() {
    if (Enabled() && !pending_.empty())
        host::ListenerPrint((pending_ + "\n").c_str());
    pending_.clear();
}

void MacroRecorder::ParamSet(const char* name, const std::string& value) {
    if (Enabled() && name)
        host::ListenerPrint(("$." + std::string(name) + " = " + value + "\n").c_str());
}
