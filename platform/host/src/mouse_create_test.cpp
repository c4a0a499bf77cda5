// Creation by clicks: the driver's messages, point numbers and outcome, with a two-click disc
// whose first click places it and whose drag sets its radius.
#include <gtest/gtest.h>

#include <vector>

#include "host.h"
#include "host/mouse_create.h"

namespace {

// One call as the callback saw it, kept so that tests can compare message and point numbers.
struct Received {
    int msg, point;
    IPoint2 at;
};

class Disc;

// Click 0 places the centre, moves after it size the radius, click 1 ends; a free move
// previews the snap; an abort before the centre aborts.
class DiscCreate : public CreateMouseCallBack {
  public:
    int proc(ViewExp* vpt, int msg, int point, int, IPoint2 m, Matrix3& mat) override;
    Disc* disc = nullptr;
};

// The tests reach this class only through its descriptor, so the callback switch, the deletion
// count and the log are static.
class Disc : public GeomObject {
  public:
    ObjectState Eval(TimeValue) override { return ObjectState(this); }
    CreateMouseCallBack* GetCreateMouseCallBack() override {
        // The callback is a member of the disc, and its back pointer is set whenever it is asked
        // for, before any message can arrive.
        create.disc = this;
        return withCallback ? &create : nullptr;
    }
    ReferenceTarget* Clone(RemapDir&) override { return new Disc; }
    ~Disc() override { ++deleted; }

    static inline bool withCallback = true;
    static inline int deleted = 0;
    static inline std::vector<Received> log;
    DiscCreate create;
    Point3 centre;
    float radius = 0;
};

// Logs every message first, so even an abort shows up in the log. The disc and the matrix change
// only on clicks and drags.
int DiscCreate::proc(ViewExp* vpt, int msg, int point, int, IPoint2 m, Matrix3& mat) {
    Disc::log.push_back({msg, point, m});
    IPoint2 snapped;
    switch (msg) {
        case MOUSE_ABORT:
            return CREATE_ABORT;
        case MOUSE_FREEMOVE:
            // Only shows where a click would snap; neither centre nor matrix is touched.
            vpt->SnapPreview(m, snapped, nullptr, SNAP_IN_3D);
            return CREATE_CONTINUE;
        case MOUSE_POINT:
        case MOUSE_MOVE:
            // Point 0 sets the centre and moves the matrix there. Later points measure the radius
            // from that centre, so point 0 has to come first.
            if (point == 0) {
                disc->centre = vpt->SnapPoint(m, snapped, nullptr, SNAP_IN_3D);
                mat.SetTrans(disc->centre);
            } else {
                disc->radius =
                    Length(vpt->SnapPoint(m, snapped, nullptr, SNAP_IN_3D) - disc->centre);
            }
            // A move that carries point 1 goes on sizing; only the click numbered 1 finishes.
            return msg == MOUSE_POINT && point == 1 ? CREATE_STOP : CREATE_CONTINUE;
    }
    return CREATE_CONTINUE;
}

class DiscDesc : public ClassDesc {
  public:
    int IsPublic() override { return 1; }
    Animatable* Create(BOOL) override { return new Disc; }
    const char* ClassName() override { return "Disc"; }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(0x5151, 0x1515); }
    const char* Category() override { return "Test"; }
};

class CreateByMouse : public ::testing::Test {
  protected:
    // The statics of Disc outlive a test, so each one starts by setting them back. The table test
    // below also calls this for each case.
    void SetUp() override {
        Disc::log.clear();
        Disc::deleted = 0;
        Disc::withCallback = true;
    }
    void TearDown() override { GetCOREInterface()->ResetScene(); }
    DiscDesc desc;
    ViewExp view{2.0f, 400};  // a top view, 2 pixels a unit
};

TEST_F(CreateByMouse, ClicksPlaceAndSizeTheObjectAndMakeItsNodeWhenItStops) {
    // With 5-unit snapping the move to pixel (60, 40) is world (30, 20) and sizes the disc to 20.
    // The final click at (80, 40) is world (40, 20) and replaces that with 30.
    view.SetSnapSpacing(5);
    host::Creation made = host::createByMouse(GetCOREInterface(), &desc, &view,
                                              {{MOUSE_FREEMOVE, {21, 39}},
                                               {MOUSE_POINT, {21, 39}},
                                               {MOUSE_MOVE, {60, 40}},
                                               {MOUSE_POINT, {80, 40}}});
    ASSERT_NE(made.node, nullptr);
    EXPECT_EQ(made.messages, 4);
    auto* disc = dynamic_cast<Disc*>(made.node->GetObjectRef());
    ASSERT_EQ(disc, made.object);
    // (10.5, 19.5) snaps to the 5-unit grid at (10, 20); the second click is 30 units away.
    EXPECT_EQ(disc->centre, Point3(10, 20, 0));
    EXPECT_FLOAT_EQ(disc->radius, 30.0f);
    EXPECT_EQ(made.node->GetNodeTM(0).GetTrans(), Point3(10, 20, 0));
    EXPECT_EQ(view.SnapPreviewCount(), 1);
    // The preview is in pixels: the snapped point (10, 20) at 2 pixels a unit is (20, 40).
    EXPECT_EQ(view.LastSnapPreview().x, 20);
    EXPECT_EQ(view.LastSnapPreview().y, 40);
    // Moves carry the number of the click they lead to.
    const std::vector<std::pair<int, int>> expected = {
        {MOUSE_FREEMOVE, 0}, {MOUSE_POINT, 0}, {MOUSE_MOVE, 1}, {MOUSE_POINT, 1}};
    ASSERT_EQ(Disc::log.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(Disc::log[i].msg, expected[i].first) << i;
        EXPECT_EQ(Disc::log[i].point, expected[i].second) << i;
    }
}

TEST_F(CreateByMouse, NothingIsMadeWhenCreationDoesNotStop) {
    struct Case {
        const char* what;
        std::vector<host::MouseEvent> events;
        bool callback;
        // Expected count: a click plus the added abort makes 2; an abort from the input ends the
        // run at 1, so the click after it is not played; empty input gives the added abort alone,
        // 1; without a callback nothing is sent, 0.
        int messages;
    };
    const std::vector<Case> cases = {
        {"the input ends first: an abort is sent", {{MOUSE_POINT, {0, 0}}}, true, 2},
        {"the callback aborts", {{MOUSE_ABORT, {0, 0}}, {MOUSE_POINT, {1, 1}}}, true, 1},
        {"no input at all", {}, true, 1},
        {"the class has no create callback", {{MOUSE_POINT, {0, 0}}}, false, 0},
    };
    for (const Case& c : cases) {
        // Clears the log and the deletion count, so the checks below see only this case.
        SetUp();
        Disc::withCallback = c.callback;
        const int nodes = int(GetCOREInterface()->SceneNodes().size());
        host::Creation made = host::createByMouse(GetCOREInterface(), &desc, &view, c.events);
        EXPECT_EQ(made.node, nullptr) << c.what;
        EXPECT_EQ(made.object, nullptr) << c.what;
        EXPECT_EQ(made.messages, c.messages) << c.what;
        // In all four cases the object is created before the outcome is known, so exactly one has
        // to be deleted again.
        EXPECT_EQ(Disc::deleted, 1) << c.what;
        EXPECT_EQ(int(GetCOREInterface()->SceneNodes().size()), nodes) << c.what;
        // Picks the case in which the driver itself added the abort after real input.
        if (c.callback && !Disc::log.empty() && c.messages > 1) {
            EXPECT_EQ(Disc::log.back().msg, MOUSE_ABORT) << c.what;
        }
    }
}

}  // namespace
