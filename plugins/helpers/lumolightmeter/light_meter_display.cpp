// The meter in the viewports: its grid as lines, or as cells coloured by the measured value,
// an arrow along its z axis, and after a measurement where the light comes from and the
// values as text.
#include <cmath>
#include <cstdio>
#include <vector>

#include <host/graphics_window.h>
#include <host/inode.h>

#include "light_meter.h"

namespace LumoLightMeter {

// Maps measured values to colours and draws the meter with them. Display first brings the mesh up
// to date, then picks plain grid lines or coloured cells and lays the arrow, the direction lines
// and the numbers over them. Each cell's value is scaled to a ramp position, which rampColour
// blends linearly between five stops: 0.25 gives u = 1.5, halfway from blue to green, so (0, 0.5,
// 0.5). An infinite position comes out black too, which covers a value of 0 on the log scale.
Point3 rampColour(float s) {
    static const Point3 stops[5] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {1, 1, 1}};
    if (!std::isfinite(s))
        return stops[0];
    const float u = 2 * s + 1;
    const float k = std::floor(u);
    if (k < 0)
        return stops[0];
    if (k > 3)
        return stops[4];
    const int i = int(k);
    const float f = u - k;
    return stops[i] * (1 - f) + stops[i + 1] * f;
}

int LightMeter::Display(TimeValue t, INode* node, ViewExp* vpt, int) {
    if (!pblock2 || !vpt)
        return 0;
    BuildMesh(t);
    GraphicsWindow* gw = vpt->getGW();
    const DWORD limits = gw->getRndLimits();
    gw->setRndLimits((limits & ~GW_WIREFRAME) | GW_COLOR_VERTS);
    gw->setTransform(node ? node->GetObjTMAfterWSM(t) : Matrix3());

    Point3 lineColour(1, 1, 1);
    if (node && !node->Selected()) {
        DWORD c = node->GetWireColor();
        // The wire colour keeps red in its lowest byte, so 0x0000ff becomes (1, 0, 0).
        lineColour = {float(c & 0xff) / 255.0f, float((c >> 8) & 0xff) / 255.0f,
                      float((c >> 16) & 0xff) / 255.0f};
    }
    gw->setColor(LINE_COLOR, lineColour);

    const int nx = pblock2->GetInt(kWSegs, 0), ny = pblock2->GetInt(kLSegs, 0);
    const int n = nx * ny;
    const int dv = pblock2->GetInt(kDispValue, 0);
    // Results are drawn only while their count fits the grid: once nx * ny differs from the stored
    // count, the meter falls back to plain lines.
    const bool valid = n > 0 && pblock2->Count(kTotal) == n && mesh.getNumVerts() == n;
    // The display choice is an offset into consecutive ids, 0 to 3 for total, direct, indirect and
    // daylight factor, so their sequence must hold.
    const ParamID values = ParamID(kTotal + dv);
    auto point = [&](int i) { return mesh.getVert(i); };

    if (!valid || !pblock2->GetInt(kColors, 0)) {
        for (int x = 0; x < nx && n == mesh.getNumVerts(); ++x) {
            const Point3 line[2] = {point(x), point(n - nx + x)};
            gw->polyline(2, line, nullptr, 0, nullptr);
        }
        for (int y = 0; y < ny && n == mesh.getNumVerts(); ++y) {
            const Point3 line[2] = {point(y * nx), point(y * nx + nx - 1)};
            gw->polyline(2, line, nullptr, 0, nullptr);
        }
    } else {
        const float lo = pblock2->GetFloat(kMin, 0), hi = pblock2->GetFloat(kMax, 0);
        const bool logScale = pblock2->GetInt(kLog, 0) != 0;
        // The log scale spans at most four decades, so a minimum of 0 never reaches the logarithm:
        // for 0 to 1000 logLo is 0.1, and a value of 10 gives log(100) / log(10000) = 0.5, green.
        const float logLo = std::max(lo, hi / 10000.0f);
        std::vector<Point3>& colours = cellColours_;
        // This compares only the block's address and the number of cells, so reuse is right only
        // if coloursFor_ is cleared when a value or the scale changes.
        const bool current = coloursFor_ == pblock2 && colours.size() == std::size_t(n);
        colours.resize(static_cast<std::size_t>(n));
        for (int i = 0; !current && i < n; ++i) {
            const float v = pblock2->GetFloat(values, 0, i);
            float s;
            if (dv == 3)
                s = v * 0.01f;  // the daylight factor, in percent, on its own fixed scale
            else if (logScale)
                s = std::log(v / logLo) / std::log(hi / logLo);
            else
                s = (v - lo) / (hi - lo);
            colours[std::size_t(i)] = rampColour(s);
        }
        coloursFor_ = pblock2;
        gw->startTriangles();
        for (const Face& f : mesh.faces) {
            const Point3 xyz[3] = {point(int(f.v[0])), point(int(f.v[1])), point(int(f.v[2]))};
            const Point3 rgb[3] = {colours[f.v[0]], colours[f.v[1]], colours[f.v[2]]};
            gw->triangle(xyz, rgb);
        }
        gw->endTriangles();
    }

    const float w = pblock2->GetFloat(kWidth, 0), l = pblock2->GetFloat(kLength, 0);
    const float size = 0.15f * std::sqrt(w * w + l * l);
    const Point3 shaft[2] = {{0, 0, 0}, {0, 0, size}};
    gw->polyline(2, shaft, nullptr, 0, nullptr);
    for (int axis = 0; axis < 2; ++axis) {
        Point3 a(0, 0, 0.8f * size), b(0, 0, 0.8f * size);
        a[axis] = -0.2f * size;
        b[axis] = 0.2f * size;
        const Point3 head[3] = {a, {0, 0, size}, b};
        gw->polyline(3, head, nullptr, 0, nullptr);
    }

    // There is no direction table for the daylight factor: its display draws no lines.
    if (valid && pblock2->GetInt(kOrient, 0) && dv != 3) {
        // Stored directions are unit vectors or zero, so a lit point's line is a tenth of the
        // grid's diagonal long and an unlit point's has no length.
        const float len = 0.1f * Length(point(n - 1) - point(0));
        const ParamID dirs = ParamID(kTotalDir + dv);
        for (int i = 0; i < n; ++i) {
            const Point3 line[2] = {point(i), point(i) + pblock2->GetPoint3(dirs, t, i) * len};
            gw->segment(line, 1);
        }
    }
    if (valid && pblock2->GetInt(kText, 0)) {
        gw->setColor(TEXT_COLOR, lineColour);
        char text[64];
        for (int i = 0; i < n; ++i) {
            std::snprintf(text, sizeof text, "%.1f", double(pblock2->GetFloat(values, 0, i)));
            const Point3 at = point(i);
            gw->text(&at, text);
        }
    }
    // The window is shared with other drawing, so the limits changed at the top go back.
    gw->setRndLimits(limits);
    return 0;
}

}  // namespace LumoLightMeter
