// What the scene fuzz targets share: the host with every deliverable of the build loaded once,
// and a walk over a loaded scene that calls what a render would first call on each object.
#pragma once

#include <host.h>

#include "host/builtin_classes.h"
#include "plugin_loader.h"

namespace lumofuzz {

inline void loadHost() {
    // The host's class directory is made first, so that it outlives the libraries, which
    // take their classes out of it when they are unloaded at exit.
    host::registerBuiltinClasses();
    static lumohost::PluginSet plugins;
    plugins.loadFolder(LUMO_PLUGIN_DIR);
}

inline void updateMap(Texmap* map, int depth) {
    if (!map || depth > 8)
        return;
    Interval valid = FOREVER;
    map->Update(0, valid);
    for (int i = 0; i < map->NumSubTexmaps(); ++i)
        updateMap(map->GetSubTexmap(i), depth + 1);
}

// Meshes built, materials and maps updated: where a damaged object would first go wrong.
inline void touchScene(Interface* ip) {
    for (INode* node : ip->SceneNodes()) {
        node->GetNodeTM(0);
        ObjectState os = node->EvalWorldState(0);
        if (auto* geom = dynamic_cast<GeomObject*>(os.obj)) {
            BOOL needDelete = FALSE;
            Mesh* mesh = geom->GetRenderMesh(0, node, needDelete);
            if (mesh && needDelete)
                delete mesh;
        }
        if (Mtl* mtl = node->GetMtl()) {
            Interval valid = FOREVER;
            mtl->Update(0, valid);
            for (int i = 0; i < mtl->NumSubTexmaps(); ++i)
                updateMap(mtl->GetSubTexmap(i), 0);
        }
    }
}

}  // namespace lumofuzz
