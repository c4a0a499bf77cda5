// lumohost viewport: draws every node of a scene as the host's viewport shows it (each
// object's Display, through the scene's camera) into a PNG, and with --pick lists the nodes
// whose HitTest hits a pixel.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace lumohost {

struct ViewportArgs {
    std::string scene;  // empty: the demo scene
    std::string output;
    int width = 0, height = 0;  // 0: the scene's render size
    bool pick = false;
    int pickX = 0, pickY = 0;
    bool selectedOnly = false;  // the pick asks only selected nodes (HIT_SELONLY)
    std::string pluginFolder;
    std::string camera;               // empty: the scene's render camera
    std::vector<std::string> select;  // nodes selected before drawing
};

// Reads [SCENE] [-o OUT.png] [--size WxH] [--pick X Y [--selected-only]] [--plugins DIR]
// [--camera NODE] [--select NODE...].
bool parseViewportArgs(const std::vector<std::string>& args, ViewportArgs& out, std::string& error);

// Exit status: 0 drawn (and picked), 1 the scene failed or the image can't be written, 2 bad
// arguments. Without --pick the image goes to OUT.png (default "viewport.png"); with it, the
// names of the nodes hit are printed one a line (a target after the node whose line to it was
// hit), and the image is written only with -o.
int runViewport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// lumohost draw SCENE NODE [--size WxH] [--plugins DIR] [--camera NODE] [--select NODE...]:
// prints what the node's Display records in that view, one primitive a line: its kind (a
// marker with its type), its world points, its colour (and a text's text). Exit status as for
// viewport; a node the scene lacks is 1.
int runDraw(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace lumohost
