// The light meter's host side: the grid, the min/max accessor, drag creation, the rollout's
// colour-scale controls, the script functions, the CSV output and the viewport display.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <host/daylight.h>
#include <host/graphics_window.h>
#include <host/scripting.h>

#include "light_meter_fixture.h"

namespace LumoLightMeter {
namespace {

// Each axis is checked on its own, so a failure names the component that is off; the tolerance
// bounds each axis, not the distance between the points.
void expectNear(const Point3& a, const Point3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Tests that need results call fakeMeasurement first, since a new meter's tables are empty. It
// fills them directly, so no renderer has to run.
class Meter : public MeterFixture {
  protected:
    // A measurement's tables for the current grid, as a bake would leave them.
    void fakeMeasurement(float base) {
        // Both counts are grid points along a side, not cells between them: the default 3 by 3
        // gives 9 entries per table. The tables are sized before the loop writes to them by index.
        const int n = pb()->GetInt(kWSegs) * pb()->GetInt(kLSegs);
        for (ParamID id :
             {kTotal, kDirect, kIndirect, kDaylight, kTotalDir, kDirectDir, kIndirectDir})
            pb()->SetCount(id, n);
        for (int i = 0; i < n; ++i) {
            // Total stays the sum of direct and indirect: base * i + base = base * (i + 1).
            // Entries differ from point to point, so a mixed-up index shows in the tests.
            pb()->SetValue(kTotal, 0, base * float(i + 1), i);
            pb()->SetValue(kDirect, 0, base * float(i), i);
            pb()->SetValue(kIndirect, 0, base, i);
            pb()->SetValue(kDaylight, 0, 2.5f * float(i), i);
            pb()->SetValue(kTotalDir, 0, Point3(0, 0, 1), i);
        }
        pb()->SetValue(kNodeName, 0, "meter");
    }
    std::string csv() {
        // The writer takes a C stream, so the text goes through a temporary file that disappears
        // when closed. The rewind is needed both to start at the top and to switch the stream from
        // writing to reading.
        std::FILE* f = std::tmpfile();
        writeLightMeterCsv(meter, f);
        std::rewind(f);
        std::string text;
        char buffer[4096];
        while (std::size_t got = std::fread(buffer, 1, sizeof buffer, f))
            text.append(buffer, got);
        std::fclose(f);
        return text;
    }
};

TEST_F(Meter, GridMeshHidesEachCellsDiagonal) {
    Mesh mesh;
    // Three points by two over a 4 by 2 plane make two cells, so 6 vertices and 4 faces. Vertices
    // run along the width first: index 4 is row 1, column 1, at (0, 1).
    buildGridMesh(mesh, 3, 2, 4, 2);
    ASSERT_EQ(mesh.getNumVerts(), 6);
    ASSERT_EQ(mesh.getNumFaces(), 4);
    expectNear(mesh.getVert(0), {-2, -1, 0});
    expectNear(mesh.getVert(4), {0, 1, 0});
    const Face& f0 = mesh.faces[0];
    const Face& f1 = mesh.faces[1];
    EXPECT_EQ((std::vector<std::uint32_t>{f0.v[0], f0.v[1], f0.v[2]}),
              (std::vector<std::uint32_t>{0, 1, 4}));
    // One bit per edge, in vertex order. This face's third edge, 4 back to 0, is the diagonal, so
    // only bits 1 and 2 are set; in the next face the diagonal is the first edge, 0 to 4, which
    // leaves 2 + 4 = 6.
    EXPECT_EQ(f0.flags, 3u);
    EXPECT_EQ((std::vector<std::uint32_t>{f1.v[0], f1.v[1], f1.v[2]}),
              (std::vector<std::uint32_t>{0, 4, 3}));
    EXPECT_EQ(f1.flags, 6u);
    ASSERT_NE(mesh.getMap(1), nullptr);
    expectNear(mesh.getMap(1)->tv[4], {0.5f, 1, 0});
    // A plane built once keeps its mesh when its members change.
    RendPlane plane;
    plane.wsegs = plane.lsegs = 2;
    plane.width = plane.length = 10;
    plane.BuildMesh(0);
    // A rebuild would give 5 * 2 = 10 vertices; the count of 4 below shows that the second call
    // kept the first mesh.
    plane.wsegs = 5;
    plane.BuildMesh(0);
    EXPECT_EQ(plane.mesh.getNumVerts(), 4);
    EXPECT_EQ(plane.mesh.faces[0].v[2], 3u);  // the shared diagonal runs from 0 to 3
}

TEST_F(Meter, NewMeterAndMinMaxConstraint) {
    EXPECT_EQ(pb()->GetInt(kWSegs), 3);
    EXPECT_EQ(pb()->GetInt(kLSegs), 3);
    EXPECT_FLOAT_EQ(pb()->GetFloat(kMax), 10000);
    EXPECT_EQ(pb()->Count(kTotal), 0);
    EXPECT_EQ(meter->SuperClassID(), HELPER_CLASS_ID);
    MSTR name;
    meter->InitNodeName(name);
    EXPECT_EQ(name, "LumoLightMeter");
    // A bound pushed past the other one stops at it, and the other does not move: 20000 becomes
    // the maximum, 10000. Below, a maximum of 100 is lifted to the minimum of 300.
    pb()->SetValue(kMin, 0, 20000.0f);
    EXPECT_FLOAT_EQ(pb()->GetFloat(kMin), 10000);
    pb()->SetValue(kMin, 0, 300.0f);
    pb()->SetValue(kMax, 0, 100.0f);
    EXPECT_FLOAT_EQ(pb()->GetFloat(kMax), 300);
    pb()->SetValue(kMax, 0, 300.0f);  // equal values are allowed
    EXPECT_FLOAT_EQ(pb()->GetFloat(kMax), 300);
}

TEST_F(Meter, DragCreationSetsTheSizesAndTheCentre) {
    ViewExp view(1.0f, 640);
    IPoint2 a, b;
    // The screen points of world (0, 0) and (4, -2) in the top view.
    Point3 sa = view.getGW()->screenOf({0, 0, 0}), sb = view.getGW()->screenOf({4, -2, 0});
    // Whole pixels are what a mouse message carries, so the sizes below are compared with a wider
    // tolerance than elsewhere.
    a = {int(sa.x), int(sa.y)};
    b = {int(sb.x), int(sb.y)};
    host::Creation made =
        host::createByMouse(ip(), GetLightMeterDesc(), &view,
                            {{MOUSE_POINT, a, 0}, {MOUSE_MOVE, b, 0}, {MOUSE_POINT, b, 0}});
    ASSERT_NE(made.node, nullptr);
    auto* created = dynamic_cast<LightMeter*>(made.object);
    ASSERT_NE(created, nullptr);
    EXPECT_NEAR(created->pblock2->GetFloat(kWidth), 4, 1e-3);
    EXPECT_NEAR(created->pblock2->GetFloat(kLength), 2, 1e-3);
    // The node sits halfway between the two corners: (0 + 4) / 2 = 2 and (0 - 2) / 2 = -1.
    expectNear(made.node->GetNodeTM(0).GetTrans(), {2, -1, 0}, 1e-3f);
    // The click count must be back at zero, or the next drag would start in the middle of a
    // creation.
    EXPECT_EQ(created->createCB.clicks, 0);
    Box3 box;
    created->GetLocalBoundBox(0, made.node, &view, box);
    // The box rises to 0.15 of the grid's diagonal: sqrt(4 * 4 + 2 * 2) = sqrt(20), so about 0.67.
    EXPECT_NEAR(box.pmax.z, 0.15f * std::sqrt(20.0f), 1e-4);
}

TEST_F(Meter, RolloutEnablesTheColourScaleOnlyForColouredValues) {
    meter->BeginEditParams(ip(), 0, nullptr);
    ASSERT_NE(meter->paramMap, nullptr);
    // This window exists only while the rollout is open, so every control check has to come before
    // EndEditParams.
    HWND page = meter->paramMap->GetHWnd();
    auto enabled = [&](int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; };
    EXPECT_TRUE(enabled(kLogCheck) && enabled(kMinLabel) && enabled(1012));
    // Value 3 is the daylight factor, which has a scale of its own, so the logarithm and the
    // limits do not apply. The controls follow the parameter at once, without reopening the
    // rollout.
    pb()->SetValue(kDispValue, 0, 3);
    EXPECT_FALSE(enabled(kLogCheck) || enabled(kMinLabel) || enabled(kMaxLabel) || enabled(1016));
    pb()->SetValue(kDispValue, 0, 1);
    EXPECT_TRUE(enabled(kLogCheck));
    // The displayed value is back at 1 here, so switching the colours off is by itself enough to
    // disable the controls.
    pb()->SetValue(kColors, 0, 0);
    EXPECT_FALSE(enabled(kLogCheck) || enabled(kMinLabel));

    // The legend: the display's ramp from blue on the left through green to red.
    auto* legend = reinterpret_cast<HBITMAP>(
        SendDlgItemMessageA(page, kLegendPicture, STM_GETIMAGE, IMAGE_BITMAP, 0));
    ASSERT_NE(legend, nullptr);
    BITMAP size{};
    GetObjectA(reinterpret_cast<HGDIOBJ>(legend), sizeof size, &size);
    EXPECT_EQ(size.bmWidth, kLegendWidth);
    EXPECT_EQ(size.bmHeight, kLegendHeight);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, reinterpret_cast<HGDIOBJ>(legend));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, kLegendWidth - 1, kLegendHeight - 1), RGB(255, 0, 0));
    const COLORREF middle = GetPixel(dc, kLegendWidth / 2, kLegendHeight / 2);
    // A COLORREF keeps green in its second byte. The middle column need not fall exactly on 0.5 of
    // the ramp, hence a lower limit instead of pure green.
    EXPECT_GT(int((middle >> 8) & 0xff), 250) << "green in the middle";
    EXPECT_EQ(GetPixel(dc, 40, 0), GetPixel(dc, 40, kLegendHeight - 1)) << "one colour a column";
    SelectObject(dc, nullptr);
    DeleteDC(dc);
    meter->EndEditParams(ip(), 0, nullptr);
    EXPECT_EQ(meter->paramMap, nullptr);
}

TEST_F(Meter, ScriptFunctions) {
    auto* fp = static_cast<FPInterface*>(meter->GetInterface(kLightMeterInterfaceID));
    ASSERT_NE(fp, nullptr);
    EXPECT_STREQ(fp->GetDesc()->internal_name, "LumoLightMeterMixinInterface");
    FPValue result;
    FPParams empty;
    empty.params = {FPValue::String("")};
    EXPECT_EQ(fp->Invoke(1, 0, result, &empty), FPS_OK);  // an empty name does nothing
    FPParams bad;
    bad.params = {FPValue::String("/no/such/folder/out.csv")};
    try {
        // The failure reaches the script as an exception thrown through Invoke, not as a status;
        // the next line runs only if nothing was thrown.
        fp->Invoke(1, 0, result, &bad);
        ADD_FAILURE() << "no script error";
    } catch (const host::ScriptRuntimeError& e) {
        EXPECT_STREQ(e.what(), "Can't open the file for writing");
    }
    EXPECT_EQ(fp->Invoke(2, 0, result, &bad), FPS_NO_SUCH_FUNCTION);
    // A second node on the same meter: the listener is warned.
    INode* twin = ip()->CreateObjectNode(meter);
    (void)twin;
    // Earlier output is drained first, so the search below can only find text from this call. The
    // warning does not change the returned status.
    host::TakeListenerOutput();
    EXPECT_EQ(fp->Invoke(0, 0, result, nullptr), FPS_OK);
    EXPECT_NE(host::TakeListenerOutput().find("More than one nodes"), std::string::npos);
}

TEST_F(Meter, CsvHeaderRowsAndDaylightSystem) {
    // Without a measurement there are two header lines and no rows, and unknown fields show a
    // dash.
    EXPECT_EQ(csv(),
              "Name: , Frame: 0, Location: -, Time: -, Date: - \n"
              "Position,\tDirect,\tIndirect,\tTotal,\tDaylight factor,\tPosX,\tPosY,\tPosZ\n");
    fakeMeasurement(10);
    std::string text = csv();
    // Rows are numbered from 0, so 8 is the last of 9: direct 10 * 8, indirect 10, total 10 * 9,
    // daylight 2.5 * 8. The leading line break pins the match to the start of a row.
    EXPECT_NE(text.find("\n8,\t80.0,\t10.0,\t90.0,\t20.0,\t0.000000,\t0.000000,\t1.000000\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + 9);

    auto* sun = static_cast<DaylightSystem*>(GetDaylightSystemDesc()->Create(FALSE));
    // The node puts the system in the scene; nothing else links it to the meter, yet the header
    // below takes its place, time and date.
    ip()->CreateObjectNode(sun);
    IParamBlock2* s = sun->GetParamBlock(0);
    // The comma would split the CSV field, so it is written as a space, which leaves two spaces in
    // the expected header.
    s->SetValue(daylight_location, 0, "Paris, France");
    s->SetValue(daylight_month, 0, 3);
    s->SetValue(daylight_day, 0, 5);
    s->SetValue(daylight_year, 0, 2012);
    struct Case {
        // The cases sit on the edges of the 12-hour clock: hour 0 is 12 AM, hour 12 is 12 PM, and
        // 13 wraps to a padded 01. Date order 0 starts with the month, 1 with the day, 2 with the
        // year.
        int h, m;
        bool clock24;
        int order;
        const char *time, *date;
    } cases[] = {
        {0, 30, false, 0, "12:30 AM", "March 5 2012"},
        {12, 5, false, 1, "12:05 PM", "5 March 2012"},
        {13, 45, false, 2, "01:45 PM", "2012 March 5"},
        {11, 59, false, 0, "11:59 AM", "March 5 2012"},
        {13, 45, true, 0, "13:45", "March 5 2012"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        win::Locale l;
        l.clock24 = c.clock24;
        l.dateOrder = c.order;
        // The locale belongs to the whole process, so each case puts the old one back before the
        // next begins.
        win::Locale before = win::setProcessLocale(l);
        s->SetValue(daylight_hours, 0, c.h);
        s->SetValue(daylight_minutes, 0, c.m);
        std::string header = csv().substr(0, csv().find('\n'));
        EXPECT_EQ(header, std::string("Name: meter, Frame: 0, Location: Paris  France, Time: ") +
                              c.time + ", Date: " + c.date + " ");
        win::setProcessLocale(before);
    }
    // A month outside the year leaves the date unknown; line breaks don't break the header.
    s->SetValue(daylight_month, 0, 13);
    s->SetValue(daylight_location, 0, "Nice\nCote");
    pb()->SetValue(kNodeName, 0, "a\nb");
    std::string header = csv().substr(0, csv().find('\n'));
    EXPECT_NE(header.find("Name: a b,"), std::string::npos) << header;
    EXPECT_NE(header.find("Location: Nice Cote,"), std::string::npos) << header;
    EXPECT_NE(header.find("Date: - "), std::string::npos) << header;
}

// From 0 to 1 the ramp runs blue, green, red. Above 1 red fades to white and below 0 blue fades to
// black, half way at an overshoot of 0.25. NaN, which fails every ordered comparison, gives black.
TEST_F(Meter, RampColours) {
    struct Case {
        float s;
        Point3 colour;
    } cases[] = {
        {0, {0, 0, 1}}, {0.5f, {0, 1, 0}},      {1, {1, 0, 0}},  {1.25f, {1, 0.5f, 0.5f}},
        {2, {1, 1, 1}}, {-0.25f, {0, 0, 0.5f}}, {-1, {0, 0, 0}}, {std::nanf(""), {0, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s);
        expectNear(rampColour(c.s), c.colour);
    }
}

TEST_F(Meter, DisplayShowsLinesUntilMeasuredThenCellsDirectionsAndText) {
    pb()->SetValue(kWidth, 0, 20.0f);
    pb()->SetValue(kLength, 0, 20.0f);
    ViewExp view(1.0f, 640);
    GraphicsWindow* gw = view.getGW();
    auto count = [&](GraphicsWindow::Kind k) {
        return std::count_if(gw->primitives().begin(), gw->primitives().end(),
                             [&](const auto& p) { return p.kind == k; });
    };
    node->SetWireColor(0x000000ff);  // red
    meter->Display(0, node, &view, 0);
    // 3 + 3 grid lines, the shaft and the two two-segment heads.
    EXPECT_EQ(count(GraphicsWindow::Kind::Segment), 6 + 1 + 4);
    EXPECT_EQ(count(GraphicsWindow::Kind::Triangle), 0);
    expectNear(gw->primitives()[0].colour, {1, 0, 0});
    ip()->SelectNode(node);
    // Primitives pile up from one Display call to the next, so each stage clears them before
    // counting.
    gw->clear();
    meter->Display(0, node, &view, 0);
    expectNear(gw->primitives()[0].colour, {1, 1, 1});

    // Values 5000 (green) ... at min 0, max 10000.
    fakeMeasurement(1250);  // total: 1250, 2500, ..., 11250
    gw->clear();
    meter->Display(0, node, &view, 0);
    // Four cells of two triangles each; the 9 points each add one text and one direction line to
    // the arrow's 5 segments.
    EXPECT_EQ(count(GraphicsWindow::Kind::Triangle), 8);
    EXPECT_EQ(count(GraphicsWindow::Kind::Text), 9);
    EXPECT_EQ(count(GraphicsWindow::Kind::Segment), 5 + 9);
    const auto& first = gw->primitives()[0];  // face (0, 1, 4): 1250, 2500, 6250
    ASSERT_TRUE(first.cornerColours);
    expectNear(first.colours[0], rampColour(0.125f));
    expectNear(first.colours[2], rampColour(0.625f));
    EXPECT_EQ(gw->getRndLimits(), GW_ILLUM);  // restored
    // Logarithmic with max 10000 uses lo = 1; the daylight factor its own scale.
    pb()->SetValue(kLog, 0, 1);
    // On a logarithmic scale from 1 to 10000, 100 lies half way: log 100 / log 10000 = 2 / 4, so
    // green.
    pb()->SetValue(kTotal, 0, 100.0f, 0);
    gw->clear();
    meter->Display(0, node, &view, 0);
    expectNear(gw->primitives()[0].colours[0], {0, 1, 0});
    pb()->SetValue(kDispValue, 0, 3);
    // Green at 50 fits a linear scale from 0 to 100. The logarithm is still switched on and the
    // maximum is still 10000, so neither is used here.
    pb()->SetValue(kDaylight, 0, 50.0f, 0);
    gw->clear();
    meter->Display(0, node, &view, 0);
    expectNear(gw->primitives()[0].colours[0], {0, 1, 0});
    EXPECT_EQ(count(GraphicsWindow::Kind::Segment), 5);  // no direction lines for it
    // min = max in linear mode: black.
    pb()->SetValue(kDispValue, 0, 0);
    pb()->SetValue(kLog, 0, 0);
    // The minimum is 0, so the accessor accepts this. The range is then empty and a value has no
    // place on the ramp.
    pb()->SetValue(kMax, 0, 0.0f);
    gw->clear();
    meter->Display(0, node, &view, 0);
    expectNear(gw->primitives()[0].colours[0], {0, 0, 0});
    // A changed grid no longer fits the tables: lines again.
    pb()->SetValue(kWSegs, 0, 4);
    gw->clear();
    meter->Display(0, node, &view, 0);
    EXPECT_EQ(count(GraphicsWindow::Kind::Triangle), 0);
    EXPECT_EQ(count(GraphicsWindow::Kind::Segment), 4 + 3 + 5);
}

TEST_F(Meter, CalculateWithoutTheLumoRendererChangesNothing) {
    fakeMeasurement(1);
    // The CSV text serves as a snapshot of the results, so a table cleared or partly overwritten
    // by a failed run would show.
    std::string before = csv();
    meter->measureLight(nullptr);
    meter->measureLight(node);  // no current renderer: the message, nothing else
    EXPECT_EQ(csv(), before);
}

}  // namespace
}  // namespace LumoLightMeter
