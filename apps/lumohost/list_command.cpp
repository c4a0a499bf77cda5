/*
 * Turns the set of loaded libraries into a text listing, with a heading for a library followed by
 * one line per class it holds. The class lines show the super class both as a raw hex id and as
 * the words superClassName picks for it. Refused libraries go to the error stream, so the listing
 * itself can be piped on its own.
 */
#include "list_command.h"

#include <cstdio>
#include <filesystem>

#include "host/classdesc.h"

namespace lumohost {

const char* superClassName(unsigned long id) {
    switch (id) {
        case GEOMOBJECT_CLASS_ID:
            return "geometric object";
        case CAMERA_CLASS_ID:
            return "camera";
        case LIGHT_CLASS_ID:
            return "light";
        case SHAPE_CLASS_ID:
            return "shape";
        case HELPER_CLASS_ID:
            return "helper";
        case OSM_CLASS_ID:
            return "modifier";
        case WSM_CLASS_ID:
            return "space warp modifier";
        case MATERIAL_CLASS_ID:
            return "material";
        case TEXMAP_CLASS_ID:
            return "texture map";
        case RENDER_ELEMENT_CLASS_ID:
            return "render element";
        case SYSTEM_CLASS_ID:
            return "system";
        case CTRL_FLOAT_CLASS_ID:
            return "float controller";
        case CTRL_MATRIX3_CLASS_ID:
            return "matrix controller";
        // An unlisted id is no error: the class line then shows "()", and the hex id printed
        // beside it still tells the kinds apart.
        default:
            return "";
    }
}

void printPluginList(const PluginSet& plugins, std::ostream& out, std::ostream& err) {
    char line[512];
    for (const auto& lib : plugins.libraries()) {
        out << std::filesystem::path(lib.path).filename().string() << ": " << lib.description
            << " (" << lib.classes.size() << (lib.classes.size() == 1 ? " class)" : " classes)")
            << "\n";
        for (ClassDesc* cd : lib.classes) {
            Class_ID id = cd->ClassID();
            const char* category = cd->Category();
            // A null name or category is replaced by empty text because %s needs a real string.
            // The temporary holding the parenthesised name lives until the call ends, so its
            // c_str() stays valid.
            std::snprintf(
                line, sizeof line,
                "  %-24s Class_ID(0x%08x, 0x%08x)  super class 0x%x %-18s category \"%s\"\n",
                cd->ClassName() ? cd->ClassName() : "", id.PartA(), id.PartB(),
                static_cast<unsigned>(cd->SuperClassID()),
                (std::string("(") + superClassName(cd->SuperClassID()) + ")").c_str(),
                category ? category : "");
            out << line;
        }
    }
    printRefusals(plugins, err);
}

}  // namespace lumohost
