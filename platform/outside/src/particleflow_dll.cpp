// ParticleFlow.dll: Particle Flow's library. The suite needs one export of it, GetPFObject,
// which it finds by its decorated name: an object's Particle Flow object, or null when the
// object is not one of Particle Flow's.
#include <windows.h>

#include "outside/particleflow.h"

namespace {

Object* getPFObject(Object* obj) {
    if (obj && (obj->IsParticleSystem() || obj->GetInterface(PARTICLEGROUP_INTERFACE)))
        return obj;
    return nullptr;
}

const win::ExportEntry entries[] = {
    {kGetPFObjectExport, reinterpret_cast<void (*)()>(&getPFObject)}};
const win::ExportTable exports = {entries, 1};

}  // namespace

LUMO_EXPORT_TABLE(exports)
