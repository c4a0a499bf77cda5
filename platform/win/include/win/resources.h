// The resource section of a module: its string table, dialog templates and bitmaps, compiled in
// as data.
// Each deliverable defines one table with LUMO_RESOURCE_TABLE; LoadStringA and the dialog calls
// find it through the module handle.
#pragma once

#include "win/types.h"

namespace win {

struct StringResource {
    UINT id;
    const char* text;
};

// Control kinds a dialog template can hold. Spinner is the host's spinner custom control (its
// edit box is a separate Edit control); CustomButton the host's push/pick/map button.
enum class ControlKind {
    Static,
    Edit,
    Spinner,
    Button,
    CheckBox,
    RadioButton,
    GroupBox,
    CustomButton,
    ComboBox,  // a drop-down list
    ListBox,
    ScrollBar,  // a vertical scroll-bar control (SetScrollRange, SetScrollPos with SB_CTL)
    Picture     // a static showing a bitmap resource of the module (SS_BITMAP)
};

// A control's place in its dialog, in dialog units.
struct Rect {
    int x = 0, y = 0, cx = 0, cy = 0;
};

struct ControlTemplate {
    int id;
    ControlKind kind;
    const char* text;
    bool disabled;  // created disabled (the template's WS_DISABLED style)
    // Starts a new group (WS_GROUP): the radio buttons from here to the next group start
    // exclude one another.
    bool group = false;
    Rect rect = {};
    // A window of this registered class (CreateWindowExA) instead of a system control, with
    // these extra style bits.
    const char* windowClass = nullptr;
    DWORD style = 0;
    // A picture: the id of the module's bitmap resource it shows.
    int bitmap = 0;
};

struct DialogTemplate {
    int id;
    const char* caption;
    const ControlTemplate* controls;
    int numControls;
    int cx = 0, cy = 0;  // size in dialog units
};

// A bitmap: width x height pixels 0x00BBGGRR, rows top down.
struct BitmapResource {
    int id;
    int width, height;
    const DWORD* pixels;
};

struct ResourceTable {
    const StringResource* strings;
    int numStrings;
    const DialogTemplate* dialogs;
    int numDialogs;
    const BitmapResource* bitmaps = nullptr;
    int numBitmaps = 0;
};

// Exports whose names the system loader can't carry: a decorated C++ name holds '@', which an
// ELF linker reads as a symbol version. A module lists them in an export table compiled in
// beside its resources; GetProcAddress answers from it before asking the system loader.
struct ExportEntry {
    const char* name;
    void (*address)();
};

struct ExportTable {
    const ExportEntry* entries;
    int numEntries;
};

}  // namespace win

// The symbol the loader looks up in a module for its resources.
#define LUMO_RESOURCE_SYMBOL "LumoResources"
#define LUMO_RESOURCE_TABLE(table)                          \
    LUMO_EXPORT const win::ResourceTable* LumoResources() { \
        return &(table);                                    \
    }

// The symbol the loader looks up in a module for its table of decorated exports.
#define LUMO_EXPORT_TABLE_SYMBOL "LumoExportTable"
#define LUMO_EXPORT_TABLE(table)                            \
    LUMO_EXPORT const win::ExportTable* LumoExportTable() { \
        return &(table);                                    \
    }
