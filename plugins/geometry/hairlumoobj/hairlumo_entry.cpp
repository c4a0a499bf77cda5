// The deliverable's entry, class descriptor and string table: "Hair for Lumo".
#include <host.h>

#include "hairlumo_object.h"
#include "resource.h"

// Set when the process attaches the library; until then GetString gives null.
HINSTANCE hInstance = nullptr;

namespace {

// Describes the class to the host. It is not public, so users are not offered it for creation; the
// render notification creates the objects through CreateInstance with this class id.
class HairLumoObjectDesc : public ClassDesc2 {
  public:
    int IsPublic() override { return 0; }
    Animatable* Create(BOOL) override { return new HairLumoObject; }
    const char* ClassName() override { return GetString(IDS_CLASS_NAME); }
    const char* InternalName() override { return "HairLumoObject"; }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    Class_ID ClassID() override { return HAIRLUMO_OBJECT_CLASS_ID; }
    const char* Category() override { return ""; }
    DWORD InitialRollupPageState() override { return 0x7fffffff; }
    HINSTANCE HInstance() override { return hInstance; }
};

const win::StringResource strings[] = {
    {IDS_CLASS_NAME, "HairLumoObject"},
    {IDS_LIBDESCRIPTION, "Hair for Lumo"},
    {IDS_NO_HAIR_INTERFACE, "Can not retrive Hair FP interface"},
    {IDS_ERROR, "Error"},
    {IDS_EXCEPTION, "Exception"},
    {IDS_EXPORT_FAILED, "DRA Export failed"},
    {IDS_EXPORT_EXCEPTION, "An exeption occured when exporting DRA"},
    {IDS_MOVING_EXCEPTION, "An exception occured when creating moving instance [HairLumoPrim.dll]"},
    {IDS_STATIC_EXCEPTION, "An exception occured when creating static instance [HairLumoPrim.dll]"},
};
// The 9 is the number of rows in strings and must change with them.
const win::ResourceTable resources = {strings, 9, nullptr, 0};

}  // namespace

LUMO_RESOURCE_TABLE(resources)

ClassDesc2* GetHairLumoObjectDesc() {
    static HairLumoObjectDesc desc;
    return &desc;
}

// The four buffers are used in turn, so a result stays intact for three further calls and is
// overwritten by the fourth. Text needed for longer must be copied. The result is null when the
// module handle is not set or the string cannot be loaded, and callers have to expect that.
const char* GetString(int id) {
    static char buffers[4][1024];
    static int next = 0;
    char* buffer = buffers[next];
    next = (next + 1) % 4;
    if (!hInstance)
        return nullptr;
    // The size passed is that of one buffer, 1024, and longer text is cut to fit.
    return LoadStringA(hInstance, UINT(id), buffer, sizeof buffers[0]) ? buffer : nullptr;
}

LUMO_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        hInstance = module;
    return TRUE;
}

LUMO_EXPORT const char* LibDescription() {
    return GetString(IDS_LIBDESCRIPTION);
}

LUMO_EXPORT unsigned long LibVersion() {
    return 779886080ul;
}

LUMO_EXPORT int LibNumberClasses() {
    return 1;
}

// Valid indices run from 0 to LibNumberClasses() - 1, which leaves only 0; another index gives
// null.
LUMO_EXPORT ClassDesc* LibClassDesc(int i) {
    return i == 0 ? GetHairLumoObjectDesc() : nullptr;
}

// The host must load the library at start-up: its notifications must be in place before any
// render.
LUMO_EXPORT int CanAutoDefer() {
    return 0;
}
