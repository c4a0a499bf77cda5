/*
 * Draws a scene the way a host viewport shows it, without a window. Both commands parse their
 * arguments, open the scene through openScene, set the host's time to the scene's frame and build
 * a view from a camera or from above. Objects then draw themselves into the view's graphics
 * window, which records primitives. runViewport turns that record into a PNG or lists the nodes
 * under a pixel, while runDraw prints one node's record as text. Status 2 means bad arguments and
 * 1 a later failure; once the scene is open, each way out resets it.
 */
#include "viewport_command.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include <host.h>
#include <host/hit_test.h>

#include "lumocore/framebuffer.h"
#include "scene_session.h"
#include "viewport_image.h"

namespace lumohost {

namespace {

// The host viewport's grey.
const Point3 kViewportBackground(0.27f, 0.27f, 0.27f);

// With no name, the first node in scene order whose object at t is a GenCamera wins. Null makes
// viewOf fall back to its top view.
INode* sceneCamera(Interface* ip, const std::string& name, TimeValue t) {
    if (!name.empty())
        return ip->GetINodeByName(name.c_str());
    for (INode* node : ip->SceneNodes())
        if (dynamic_cast<GenCamera*>(node->EvalWorldState(t).obj))
            return node;
    return nullptr;
}

// Normalizes the three axis rows and leaves the fourth, the position, alone: an axis (0, 0, 2)
// becomes (0, 0, 1). A scaled camera node then does not stretch the view.
Matrix3 withoutScale(const Matrix3& tm) {
    Matrix3 r = tm;
    for (int i = 0; i < 3; ++i)
        r.SetRow(i, tm.GetRow(i).Normalize());
    return r;
}

// The scene camera's view; without one, a top view holding every node's box.
ViewProjection viewOf(Interface* ip, INode* camera, TimeValue t, int w, int h) {
    if (camera) {
        ObjectState os = camera->EvalWorldState(t);
        auto* cam = static_cast<GenCamera*>(os.obj);
        // The camera's own transform (a lens shift's tilt) comes before its node's.
        Matrix3 tm = withoutScale(camera->GetNodeTM(t));
        if (os.GetTM())
            tm = *os.GetTM() * tm;
        return ViewProjection::Perspective(tm, cam->GetFOV(t), w, h);
    }
    Box3 all;
    for (INode* node : ip->SceneNodes())
        if (Object* obj = node->EvalWorldState(t).obj) {
            Box3 box;
            obj->GetWorldBoundBox(t, node, nullptr, box);
            all += box;
        }
    // With no bounds to fit, a fixed scale at the origin avoids working out a size from an empty
    // box.
    if (all.IsEmpty())
        return ViewProjection::Top(1.0f, Point3(), w, h);
    Point3 size = all.Width();
    // The longer of x and y, plus a fifth as margin, is fitted to the shorter image side, so both
    // directions fit. A 100 by 50 box gives 120, and a 640x480 image then gets about 480 / 120 = 4
    // pixels per unit. The small minimum keeps a box without width from causing a division by
    // zero.
    float extent = std::max({size.x, size.y, 1e-3f}) * 1.2f;
    return ViewProjection::Top(float(std::min(w, h)) / extent, all.Center(), w, h);
}

}  // namespace

bool parseViewportArgs(const std::vector<std::string>& args, ViewportArgs& out,
                       std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--select") {
            // Names up to the next option.
            while (i + 1 < args.size() && args[i + 1].rfind("-", 0) != 0)
                out.select.push_back(args[++i]);
            if (out.select.empty()) {
                error = "--select needs at least one node";
                return false;
            }
        } else if (a == "-o" || a == "--size" || a == "--plugins" || a == "--camera") {
            // Empty values are refused because an empty output, camera or plug-in folder later
            // means that the option was not given.
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = a + " needs a value";
                return false;
            }
            const std::string& v = args[++i];
            if (a == "-o")
                out.output = v;
            else if (a == "--camera")
                out.camera = v;
            else if (a == "--plugins")
                out.pluginFolder = v;
            else if (!parseSizeArg(v, out.width, out.height)) {
                error = "bad value for --size: \"" + v + "\"";
                return false;
            }
        } else if (a == "--pick") {
            // 16383 is the last pixel index of the widest image parseSizeArg allows, 16384.
            if (i + 2 >= args.size() || !parseIntArg(args[i + 1], 0, 16383, out.pickX) ||
                !parseIntArg(args[i + 2], 0, 16383, out.pickY)) {
                error = "--pick needs a pixel: X Y, each in [0, 16383]";
                return false;
            }
            out.pick = true;
            i += 2;
        } else if (a == "--selected-only") {
            out.selectedOnly = true;
        } else if (!takeSceneArg(a, out.scene, error)) {
            return false;
        }
    }
    return true;
}

int runViewport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ViewportArgs va;
    std::string error;
    if (!parseViewportArgs(args, va, error)) {
        err << "lumohost viewport: " << error << "\n";
        return 2;
    }
    PluginSet plugins;
    RenderSettings settings;
    if (!openScene("viewport", va.scene, va.pluginFolder, plugins, settings, err))
        return 1;
    Interface* ip = GetCOREInterface();
    // A size from --size is at least 1, so anything lower falls back to the scene's own, for width
    // and height separately.
    const int w = va.width > 0 ? va.width : settings.width;
    const int h = va.height > 0 ? va.height : settings.height;
    // The same tick time goes to the camera, Display and the hit test, so they agree on where
    // animated nodes are.
    const TimeValue t = TimeValue(settings.frame) * GetTicksPerFrame();
    ip->SetTime(t, FALSE);
    INode* camera = sceneCamera(ip, va.camera.empty() ? settings.cameraNode : va.camera, t);
    // viewOf casts the camera's object without a check, so a --camera name that belongs to another
    // kind of node must stop here.
    if (!va.camera.empty() &&
        (!camera || !dynamic_cast<GenCamera*>(camera->EvalWorldState(t).obj))) {
        err << "lumohost viewport: \"" << va.camera << "\" is not a camera of the scene\n";
        ip->ResetScene();
        return 1;
    }
    // Selection is set before anything is drawn or hit-tested, so that both see it and
    // --selected-only has nodes to choose from.
    for (const std::string& name : va.select) {
        INode* node = ip->GetINodeByName(name.c_str());
        if (!node) {
            err << "lumohost viewport: no node \"" << name << "\" to select\n";
            ip->ResetScene();
            return 1;
        }
        ip->SelectNode(node, 0);
    }
    ViewExp view(viewOf(ip, camera, t, w, h), w, h);

    // Display and the hit test share this list, so a hidden node is neither drawn nor picked.
    std::vector<INode*> nodes;
    for (INode* node : ip->SceneNodes())
        if (!node->IsNodeHidden() && node->EvalWorldState(t).obj)
            nodes.push_back(node);
    for (INode* node : nodes)
        node->EvalWorldState(t).obj->Display(t, node, &view, 0);
    if (va.pick) {
        IPoint2 at{va.pickX, va.pickY};
        for (INode* node : host::HitTestNodes(t, nodes, HITTYPE_POINT, 0,
                                              va.selectedOnly ? HIT_SELONLY : 0, &at, &view))
            out << node->GetName() << "\n";
    }
    std::string output = va.output;
    // --pick alone writes no image. With -o as well the image is written but not announced, so the
    // picked names stay the only lines written to out here.
    if (output.empty() && !va.pick)
        output = "viewport.png";
    // A failed write is kept as a status instead of returning, so the reset at the end still runs.
    int status = 0;
    if (!output.empty()) {
        ViewportImage image(w, h, kViewportBackground);
        image.draw(*view.getGW());
        if (LumoUtils::writePng(output, w, h, image.rgba8(), &error)) {
            if (!va.pick)
                out << "Wrote " << output << " (" << w << "x" << h << ")\n";
        } else {
            err << "lumohost viewport: " << error << "\n";
            status = 1;
        }
    }
    // Runs before the return destroys plugins, so the scene is cleared while the plug-in set still
    // exists.
    ip->ResetScene();
    return status;
}

namespace {

const char* kindName(GraphicsWindow::Kind kind) {
    switch (kind) {
        case GraphicsWindow::Kind::Triangle:
            return "triangle";
        case GraphicsWindow::Kind::Segment:
            return "segment";
        case GraphicsWindow::Kind::Marker:
            return "marker";
        case GraphicsWindow::Kind::Text:
            return "text";
    }
    return "?";
}

// The number of entries of points that printPrimitive reads; markers and text have a single
// position.
int pointsOf(GraphicsWindow::Kind kind) {
    return kind == GraphicsWindow::Kind::Triangle  ? 3
           : kind == GraphicsWindow::Kind::Segment ? 2
                                                   : 1;
}

// Writes one line per primitive, such as "segment (0 0 0) (1 0 0) colour 1 1 1"; a marker has its
// number after the kind. A float in %.6g takes at most 12 characters, so a point needs 41 and fits
// the buffer. Text goes straight to the stream because its length has no such bound.
void printPrimitive(const GraphicsWindow::Primitive& p, std::ostream& out) {
    char buf[64];
    out << kindName(p.kind);
    if (p.kind == GraphicsWindow::Kind::Marker)
        out << " " << int(p.marker);
    for (int i = 0; i < pointsOf(p.kind); ++i) {
        std::snprintf(buf, sizeof buf, " (%.6g %.6g %.6g)", p.points[i].x, p.points[i].y,
                      p.points[i].z);
        out << buf;
    }
    std::snprintf(buf, sizeof buf, " colour %.4g %.4g %.4g", p.colour.x, p.colour.y, p.colour.z);
    out << buf;
    if (p.kind == GraphicsWindow::Kind::Text)
        out << " \"" << p.text << "\"";
    out << "\n";
}

}  // namespace

int runDraw(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // The scene and node name have fixed places before the options, so a leading "-" in either
    // means that one was left out.
    if (args.size() < 2 || args[0].rfind("-", 0) == 0 || args[1].rfind("-", 0) == 0) {
        err << "lumohost draw: needs a scene and the name of one of its nodes\n";
        return 2;
    }
    std::vector<std::string> rest(args.begin() + 2, args.end());
    rest.push_back(args[0]);
    ViewportArgs va;
    std::string error;
    // A failed parse fills error; if it is still empty, the arguments parsed but included an
    // option draw does not take.
    if (!parseViewportArgs(rest, va, error) || va.pick || !va.output.empty()) {
        err << "lumohost draw: " << (error.empty() ? "draw takes no -o or --pick" : error) << "\n";
        return 2;
    }
    PluginSet plugins;
    RenderSettings settings;
    if (!openScene("draw", va.scene, va.pluginFolder, plugins, settings, err))
        return 1;
    Interface* ip = GetCOREInterface();
    const TimeValue t = TimeValue(settings.frame) * GetTicksPerFrame();
    ip->SetTime(t, FALSE);
    INode* node = ip->GetINodeByName(args[1].c_str());
    Object* obj = node ? node->EvalWorldState(t).obj : nullptr;
    // Covers both an unknown name and a node that has no object at this time.
    if (!obj) {
        err << "lumohost draw: the scene has no object \"" << args[1] << "\"\n";
        ip->ResetScene();
        return 1;
    }
    // A name that is not found is passed over here, while runViewport stops on it.
    for (const std::string& name : va.select)
        if (INode* n = ip->GetINodeByName(name.c_str()))
            ip->SelectNode(n, 0);
    // No image is written, but Display still needs a view with a size and a projection.
    const int w = va.width > 0 ? va.width : settings.width;
    const int h = va.height > 0 ? va.height : settings.height;
    INode* camera = sceneCamera(ip, va.camera.empty() ? settings.cameraNode : va.camera, t);
    ViewExp view(viewOf(ip, camera, t, w, h), w, h);
    // Only this node is displayed, with no test for hidden, so the record holds nothing from the
    // other nodes' Display calls.
    obj->Display(t, node, &view, 0);
    for (const auto& p : view.getGW()->primitives())
        printPrimitive(p, out);
    ip->ResetScene();
    return 0;
}

}  // namespace lumohost
