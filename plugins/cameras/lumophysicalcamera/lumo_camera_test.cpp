/*
 * Checks the physical camera through its public parameters and host queries, mainly by writing a
 * parameter and reading back what the change handler, GetFOV, Eval or fillCameraParams makes of
 * it. A fixture gives each test a new camera in a scene whose unit is one millimetre, so focal
 * lengths, film sizes and distances share one scale and the expected numbers can be worked out by
 * hand. Renderer, tone operator, animate mode, macro recorder and master scale are global to the
 * host; a test that changes one puts it back for the tests after it.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/assetmanagement.h>
#include <host/control.h>
#include <host/macro_recorder.h>
#include <host/scripting.h>
#include <host/tone_operator.h>

#include "color_space.h"
#include "lumo_camera.h"
#include "lumocore/core.h"
#include "lumorender/renderer.h"

namespace {

// Degrees per radian: GetFOV answers in radians while pc_fov stores degrees.
constexpr double kDeg = 180 / 3.14159265358979;

class PhysicalCamera : public ::testing::Test {
  protected:
    // The scale is set before the camera exists, so that whatever the constructor derives from
    // units already sees 0.001 m per unit. The old scale is kept because it belongs to the host,
    // not to the camera.
    PhysicalCamera() {
        before_ = GetMasterScale(UNITS_METERS);
        SetMasterScale(0.001);
        camera = new LumoCamera;
    }
    ~PhysicalCamera() override {
        camera->DeleteThis();
        SetMasterScale(before_);
    }
    IParamBlock2* pb() { return camera->pblock; }
    // Samples the settings as a render would, but with no renderer to log to and a focal override
    // of 0, so the lens comes from the parameters.
    PhysicalCameraParams fill(double t = 0) {
        PhysicalCameraParams p;
        camera->fillCameraParams(t, p, nullptr, 0);
        return p;
    }

    // Owned by the fixture and released with DeleteThis; a test that lets the scene delete it has
    // to put a new one here.
    LumoCamera* camera;
    double before_;
};

TEST_F(PhysicalCamera, FieldOfViewFollowsTheLens) {
    // The film is 36 wide and the 40 mm lens is focused at 200, so the image distance is 40 * 200
    // / (200 - 40) = 50 and the angle 2 atan(18 / 50) = 39.598 degrees. With 50 mm it is 50 * 200
    // / 150 = 66.667, giving 30.219 degrees.
    EXPECT_NEAR(camera->GetFOV(0) * kDeg, 39.598, 1e-3);
    pb()->SetValue(pc_focal_length, 0, 50.0f);
    EXPECT_NEAR(camera->GetFOV(0) * kDeg, 30.219, 1e-3);
    // The change handler keeps fov in step while it is not specified.
    EXPECT_NEAR(pb()->GetFloat(pc_fov, 0), 30.219, 1e-3);
    pb()->SetValue(pc_specify_fov, 0, 1);
    pb()->SetValue(pc_fov, 0, 60.0f);
    EXPECT_NEAR(camera->GetFOV(0), 60 / kDeg, 1e-5);
    // The way back: 60 degrees needs an image distance of 18 / tan(30) = 31.177, and focus at 200
    // turns that into a focal length of 31.177 * 200 / 231.177 = 26.972.
    EXPECT_NEAR(pb()->GetFloat(pc_focal_length, 0), 26.972, 1e-3);

    // A controller of its own drives fov, and the lens follows it.
    Control* c = CreateValueControl(CTRL_FLOAT_CLASS_ID);
    EXPECT_EQ(camera->SetFOVControl(c), 1);
    EXPECT_EQ(camera->GetFOVControl(), c);
    // A write through the parameter block has to land in the assigned controller, which is read
    // directly below to prove it.
    pb()->SetValue(pc_fov, 0, 30.219f);
    float degrees = 0;
    Interval valid = FOREVER;
    c->GetValue(0, &degrees, valid);
    EXPECT_FLOAT_EQ(degrees, 30.219f);
    EXPECT_NEAR(pb()->GetFloat(pc_focal_length, 0), 50, 1e-2);
    // Set on the controller itself (by an animation tool or a wire), too.
    degrees = 60;
    // This write bypasses the parameter block's SetValue, so the camera learns of it only through
    // the controller's change notification.
    c->SetValue(0, &degrees);
    EXPECT_NEAR(camera->GetFOV(0), 60 / kDeg, 1e-5);
    EXPECT_NEAR(pb()->GetFloat(pc_focal_length, 0), 26.972, 1e-3);
}

TEST_F(PhysicalCamera, EvalTiltsForTheShiftAndShearsForTheOffsetsOutsideARender) {
    pb()->SetValue(pc_lens_shift, 0, 0.5f);
    pb()->SetValue(pc_horizontal_offset, 0, 0.5f);
    ObjectState os = camera->Eval(0);
    ASSERT_NE(os.GetTM(), nullptr);
    const Matrix3& tm = *os.GetTM();
    // A shift of 0.5 tilts the y axis to (0, 1, -0.5), whose length is sqrt(1.25); s brings it
    // back to unit length.
    float s = 1 / std::sqrt(1.25f);
    EXPECT_NEAR(tm.GetRow(1).y, s, 1e-6);
    EXPECT_NEAR(tm.GetRow(1).z, -0.5f * s, 1e-6);
    EXPECT_NEAR(tm.GetRow(0).x, 1, 1e-6);
    // Offset 0.5 moves the frame centre by half the frame: tan(F0 / 2) per unit of depth.
    Point3 axis = tm.GetRow(2);
    EXPECT_NEAR(axis.x, std::tan(camera->GetFOV(0) / 2), 1e-6);
    EXPECT_EQ(axis.y, 0);
    EXPECT_EQ(axis.z, 1);
    // The transform is valid for the single tick it was computed at, so the host must evaluate
    // again at any other time.
    EXPECT_EQ(os.tmValid().Start(), 0);
    EXPECT_EQ(os.tmValid().End(), 0);

    // Between renderBegin and renderEnd the same settings must yield untouched axes; otherwise
    // shift and offset would be applied twice, once by the host and once by the rays.
    camera->renderBegin(nullptr);
    os = camera->Eval(0);
    ASSERT_NE(os.GetTM(), nullptr);
    EXPECT_EQ(os.GetTM()->GetRow(1), Point3(0, 1, 0));
    EXPECT_EQ(os.GetTM()->GetRow(2), Point3(0, 0, 1));
    camera->renderEnd(nullptr);
}

TEST_F(PhysicalCamera, TheLensFileIsAnAssetTheHostCanListAndRepath) {
    namespace AM = MaxSDK::AssetManagement;
    // Stands in for the host's asset tracking. With flags 0 the camera reports the file through
    // RecordAsset; with the accessor flag it goes through DeclareAsset, where SetAsset writes the
    // new path back into pc_lens_file.
    struct Assets : IEnumAuxAssetsCallback {
        void RecordAsset(const AM::AssetUser& a) override { recorded.push_back(a.GetFileName()); }
        void DeclareAsset(AM::IAssetAccessor& a) override {
            declared.push_back(a.GetAsset().GetFileName());
            a.SetAsset(AM::IAssetManager::GetInstance()->GetAsset("moved/barrel.lxlens",
                                                                  a.GetAssetType()));
        }
        std::vector<std::string> recorded, declared;
    };
    Assets none;
    camera->EnumAuxFiles(none, FILE_ENUM_ACCESSOR_INTERFACE);
    EXPECT_TRUE(none.declared.empty()) << "no file, no accessor";
    pb()->SetValue(pc_lens_file, 0, "lens/barrel.lxlens");
    Assets listed;
    camera->EnumAuxFiles(listed, 0);
    EXPECT_EQ(listed.recorded, std::vector<std::string>{"lens/barrel.lxlens"});
    Assets repath;
    camera->EnumAuxFiles(repath, FILE_ENUM_ACCESSOR_INTERFACE);
    EXPECT_EQ(repath.declared, std::vector<std::string>{"lens/barrel.lxlens"});
    EXPECT_STREQ(pb()->GetStr(pc_lens_file, 0), "moved/barrel.lxlens");
}

TEST_F(PhysicalCamera, ExposureFromLensShutterAndWhiteBalance) {
    pb()->SetValue(pc_whiteBalance_preset, 0, 0);
    pb()->SetValue(pc_whiteBalance, 0, Color(1, 1, 1));
    PhysicalCameraParams p = fill();
    for (float e : p.exposureMultiplier)
        EXPECT_NEAR(e, 0.0198944, 1e-6);
    // The preset replaces the custom white set above: red rises over the neutral 0.0198944, while
    // green and blue fall below it.
    pb()->SetValue(pc_whiteBalance_preset, 0, 4);  // D65
    p = fill();
    EXPECT_NEAR(p.exposureMultiplier[0], 0.0228084, 1e-6);
    EXPECT_NEAR(p.exposureMultiplier[1], 0.0191853, 1e-6);
    EXPECT_NEAR(p.exposureMultiplier[2], 0.0176894, 1e-6);
    // With exposure off the multiplier is exactly 1, and neither lens, shutter nor white balance
    // shows in it.
    pb()->SetValue(pc_exposure, 0, 0);
    p = fill();
    EXPECT_EQ(p.exposureMultiplier[0], 1);
}

TEST_F(PhysicalCamera, ExposureFollowsTheRenderersAreaModeAndTheToneOperatorsUnit) {
    pb()->SetValue(pc_whiteBalance_preset, 0, 1);  // Neutral
    Interface* ip = GetCOREInterface();
    LumoUtils::LumoRenderer renderer;
    ip->AssignCurRenderer(&renderer);
    EXPECT_NEAR(fill().exposureMultiplier[0], 0.0198944, 1e-6);
    // The lens's light-gathering area over the image distance squared.
    renderer.legacyUnits = true;
    EXPECT_NEAR(fill().exposureMultiplier[1], 0.0039270, 1e-7);
    renderer.legacyUnits = false;
    renderer.physicalUnits = false;
    // Without the physical scale the neutral value is multiplied by pi / 1500, 1500 being the unit
    // used when no tone operator is set.
    EXPECT_NEAR(fill().exposureMultiplier[0], 0.0198944 * 3.14159265 / 1500, 1e-9);
    renderer.physicalUnits = true;
    ToneOperator op(3000);
    GetToneOperatorInterface()->SetToneOperator(&op);
    // The multiplier grows in proportion to the operator's unit: 3000 / 1500 = 2.
    EXPECT_NEAR(fill().exposureMultiplier[2], 2 * 0.0198944, 1e-6);
    // Both op and renderer live on this test's stack, so the host has to drop its pointers to them
    // before the test returns.
    GetToneOperatorInterface()->SetToneOperator(nullptr);
    ip->AssignCurRenderer(nullptr);
}

TEST_F(PhysicalCamera, TargetedMakesAndRemovesTargetNodesAndMeasuresTheDistanceToThem) {
    Interface* ip = GetCOREInterface();
    ip->ResetScene();
    // Off first, so that switching it on below is a real change made while the node exists, which
    // is what creates the target.
    pb()->SetValue(pc_targeted, 0, 0);
    INode* node = ip->CreateObjectNode(camera);
    node->SetName("cam");
    node->SetNodeTM(0, Matrix3::Translation(Point3(10, 0, 0)));
    pb()->SetValue(pc_target_distance, 0, 120.0f);

    pb()->SetValue(pc_targeted, 0, 1);
    INode* target = ip->GetINodeByName("cam.Target");
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(node->GetTarget(), target);
    EXPECT_TRUE(target->IsTarget());
    // The camera looks down its -z axis, so a distance of 120 from (10, 0, 0) puts the target at
    // (10, 0, -120).
    EXPECT_NEAR(Length(target->GetNodeTM(0).GetTrans() - Point3(10, 0, -120)), 0, 1e-3);
    EXPECT_EQ(camera->GetTDist(0), 120);

    // Evaluating the node measures the distance to wherever the target went.
    target->SetNodeTM(0, Matrix3::Translation(Point3(10, 0, -50)));
    node->EvalWorldState(0);
    EXPECT_NEAR(camera->GetTDist(0), 50, 1e-4);
    EXPECT_EQ(pb()->GetFloat(pc_target_distance, 0), 120) << "measured, not stored";

    // Off: the target goes, the node stays where it was, and the measured distance is kept.
    Matrix3 before = node->GetNodeTM(0);
    // Switching off stores the measured 50 over the old 120; without that, the focus would jump
    // when the target disappears.
    pb()->SetValue(pc_targeted, 0, 0);
    EXPECT_EQ(ip->GetINodeByName("cam.Target"), nullptr);
    EXPECT_EQ(node->GetTarget(), nullptr);
    for (int r = 0; r < 4; ++r)
        EXPECT_NEAR(Length(node->GetNodeTM(0).GetRow(r) - before.GetRow(r)), 0, 1e-5);
    EXPECT_NEAR(pb()->GetFloat(pc_target_distance, 0), 50, 1e-4);
    EXPECT_NEAR(camera->GetTDist(0), 50, 1e-4);

    ip->ResetScene();         // takes the camera along with its node
    camera = new LumoCamera;  // the fixture's own to delete
}

TEST_F(PhysicalCamera, ShutterByCameraType) {
    // Lengths are in frames, at 30 frames per second. A speed of 250 gives 30 / 250 = 0.12 and an
    // angle of 180 gives 180 / 360 = 0.5. A latency of 0.02 s is 0.6 of a frame, and the expected
    // 1.6 is that plus one whole frame.
    struct Case {
        int type;
        ParamID param;
        float value;
        float length;
    } cases[] = {{0, pc_shutter_speed, 250, 0.12f},
                 {1, pc_shutter_angle, 180, 0.5f},
                 {2, pc_latency, 0.02f, 1.6f}};
    for (const Case& c : cases) {
        pb()->SetValue(pc_type, 0, c.type);
        pb()->SetValue(c.param, 0, c.value);
        EXPECT_NEAR(fill().shutterLength, c.length, 1e-6) << c.type;
    }
    pb()->SetValue(pc_type, 0, 1);
    pb()->SetValue(pc_shutter_offset, 0, 90.0f);
    // The offset is an angle too: 90 / 360 of a frame.
    EXPECT_FLOAT_EQ(fill().shutterOffset, 0.25f);
}

TEST_F(PhysicalCamera, SettingsWithoutPhysicalValueStayFinite) {
    // A zero shutter speed and a white without red would both be divisors of zero in the exposure.
    pb()->SetValue(pc_shutter_speed, 0, 0.0f);
    pb()->SetValue(pc_whiteBalance_preset, 0, 0);
    pb()->SetValue(pc_whiteBalance, 0, Color(0, 1, 1));
    PhysicalCameraParams p = fill();
    for (float e : p.exposureMultiplier)
        EXPECT_TRUE(std::isfinite(e));
    EXPECT_TRUE(std::isfinite(p.shutterLength));
    // A temperature too cold for a colour keeps the balance it had.
    pb()->SetValue(pc_whiteBalance, 0, Color(1, 0.5f, 0.25f));
    pb()->SetValue(pc_temperature, 0, 1.0f);
    EXPECT_EQ(pb()->GetColor(pc_whiteBalance, 0).g, 0.5f);
    // Focused at the focal length: no ray, no infinite numbers.
    pb()->SetValue(pc_specify_focus, 0, 1);
    pb()->SetValue(pc_focus_distance, 0, 40.0f);
    // Focus at 40 with a 40 mm lens makes the divisor of 40 * 40 / (40 - 40) zero; an image
    // distance of 0 marks that no image forms, and GetFOV has to cope with it.
    EXPECT_EQ(fill().imageDistance, 0);
    EXPECT_TRUE(std::isfinite(camera->GetFOV(0)));
}

TEST_F(PhysicalCamera, WhiteBalancePresetsAndCustomColour) {
    Color d65 = LumoUtils::blackbodyColor(6500 * 1.0005563f);
    d65 = d65 / d65.maxComponent();
    EXPECT_NEAR(pb()->GetColor(pc_whiteBalance, 0).b, d65.b, 1e-6);
    pb()->SetValue(pc_whiteBalance_preset, 0, 2);
    EXPECT_NEAR(pb()->GetColor(pc_whiteBalance, 0).r, 0.75f, 1e-6);
    // Going to Custom keeps the colour of the preset before it, as a starting point for editing.
    pb()->SetValue(pc_whiteBalance_preset, 0, 0);
    EXPECT_NEAR(pb()->GetColor(pc_whiteBalance, 0).r, 0.75f, 1e-6);
    pb()->SetValue(pc_whiteBalance_preset, 0, 7);
    pb()->SetValue(pc_temperature, 0, 3000.0f);
    // In preset 7 the temperature drives the colour, and that derived change must not count as a
    // custom edit. Only the direct write below switches the preset to 0.
    EXPECT_EQ(pb()->GetInt(pc_whiteBalance_preset, 0), 7);
    pb()->SetValue(pc_whiteBalance, 0, Color(1, 1, 1));
    EXPECT_EQ(pb()->GetInt(pc_whiteBalance_preset, 0), 0);
}

TEST_F(PhysicalCamera, TargetDistanceSetsOnlyARealChange) {
    pb()->SetValue(pc_targeted, 0, 0);
    // The difference is representable in a float, so reading exactly 200 shows that the write was
    // skipped, not rounded away.
    camera->SetTDist(0, 200.0001f);
    EXPECT_EQ(pb()->GetFloat(pc_target_distance, 0), 200);
    camera->SetTDist(0, 150);
    EXPECT_EQ(pb()->GetFloat(pc_target_distance, 0), 150);
    // Following the scene makes no key, even in animate mode, and no line of the user's script.
    Interface* ip = GetCOREInterface();
    ip->SetAnimateButtonState(TRUE);
    macroRecorder->SetOn(true);
    // Empties the listener of anything already echoed, so that only output from SetTDist can be
    // seen below.
    host::TakeListenerOutput();
    camera->SetTDist(160, 120);
    // Written at tick 160 but read at 0: had animate mode made a key, time 0 would still hold 150.
    EXPECT_EQ(pb()->GetFloat(pc_target_distance, 0), 120);
    EXPECT_EQ(host::TakeListenerOutput(), "");
    // Recording may be silenced during the write, but must be on again afterwards.
    EXPECT_TRUE(macroRecorder->Enabled());
    macroRecorder->SetOn(false);
    ip->SetAnimateButtonState(FALSE);
    pb()->SetValue(pc_targeted, 0, 1);
    camera->SetTDist(0, 80);
    EXPECT_EQ(camera->GetTDist(0), 80);
    // While targeted, the distance is held in the camera and the parameter keeps its own value, so
    // the two readings differ.
    EXPECT_EQ(pb()->GetFloat(pc_target_distance, 0), 120);
}

TEST_F(PhysicalCamera, CameraStateWidensForFrameOffsets) {
    CameraState cs;
    Interval valid = FOREVER;
    camera->EvalCameraState(0, valid, &cs);
    EXPECT_NEAR(cs.fov, camera->GetFOV(0), 1e-6);
    // tan(F0 / 2) = 0.5: film 36 at image distance 36.
    pb()->SetValue(pc_specify_focus, 0, 1);
    pb()->SetValue(pc_focus_distance, 0, 1e6f);
    pb()->SetValue(pc_focal_length, 0, 36.0f);
    pb()->SetValue(pc_horizontal_offset, 0, 0.5f);
    camera->EvalCameraState(0, valid, &cs);
    // Half the frame is 0.5 per unit of depth, and the offset shears the axis by 0.5, to a length
    // of sqrt(1.25). The angle is 2 atan(0.5 / sqrt(1.25)) = 48.190 degrees. The tolerance allows
    // for focus at 1e6, which makes the image distance 36.0013 instead of 36.
    EXPECT_NEAR(cs.fov * kDeg, 48.190, 2e-3);
}

TEST_F(PhysicalCamera, AnswersTheRendererInterface) {
    void* c = camera->GetInterface(LumoUtils::kLumoCameraInterfaceID);
    ASSERT_TRUE(c);
    // A cast from void* adjusts nothing, so with several base classes GetInterface must already
    // return the address of the renderer-camera part.
    EXPECT_EQ(static_cast<LumoUtils::LumoCamera*>(c)->wantsRayBundles(), 1);
    EXPECT_EQ(camera->GetInterface(0x1234), nullptr);
}

TEST_F(PhysicalCamera, SavesItsVersionAndConvertsOlderScenes) {
    ISave save;
    save.BeginChunk(0x1000);
    EXPECT_EQ(camera->Save(&save), IO_OK);
    save.EndChunk();
    struct Case {
        int version;  // -1: no version chunk
        bool legacyIso, offsetsCleared;
    } cases[] = {{2, false, false}, {1, false, true}, {-1, true, true}};
    // One camera serves all cases, so both settings are reset on each pass; a conversion in an
    // earlier pass would otherwise leak into the next.
    for (const Case& c : cases) {
        pb()->SetValue(pc_horizontal_offset, 0, 0.3f);
        pb()->SetValue(pc_legacy_ISO, 0, 0);
        ISave s;
        s.BeginChunk(0x1000);
        if (c.version >= 0) {
            // The version is a four-byte integer in chunk 0x300 inside the object's own chunk.
            // Leaving it out imitates the oldest layout, which gets both conversions, while
            // version 1 only has its offsets cleared.
            s.BeginChunk(0x300);
            std::int32_t v = c.version;
            ULONG written;
            s.Write(&v, 4, &written);
            s.EndChunk();
        }
        s.EndChunk();
        ILoad load(s.Bytes().data(), s.Bytes().size());
        ASSERT_EQ(load.OpenChunk(), IO_OK);
        EXPECT_EQ(camera->Load(&load), IO_OK);
        load.CloseChunk();
        // Load by itself only reads the version; the conversion runs from the post-load callback,
        // once the parameters are in place.
        load.RunPostLoadCallbacks();
        EXPECT_EQ(camera->paramVersion, 2);
        EXPECT_EQ(pb()->GetInt(pc_legacy_ISO, 0), c.legacyIso ? 1 : 0) << c.version;
        EXPECT_EQ(pb()->GetFloat(pc_horizontal_offset, 0), c.offsetsCleared ? 0.0f : 0.3f)
            << c.version;
    }
}

TEST_F(PhysicalCamera, ACloneHasItsOwnCopyOfTheSettings) {
    pb()->SetValue(pc_f_number, 0, 2.8f);
    pb()->SetValue(pc_lens_file, 0, "lens/barrel.lxlens");
    // Differs from the constructor's 2, so finding 1 in the copy proves that the version was
    // carried over.
    camera->paramVersion = 1;
    RemapDir remap;
    auto* copy = static_cast<LumoCamera*>(remap.CloneRef(camera));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->pblock, pb());
    EXPECT_FLOAT_EQ(copy->pblock->GetFloat(pc_f_number, 0), 2.8f);
    EXPECT_STREQ(copy->pblock->GetStr(pc_lens_file, 0), "lens/barrel.lxlens");
    EXPECT_EQ(copy->paramVersion, 1);
    copy->pblock->SetValue(pc_f_number, 0, 16.0f);
    EXPECT_FLOAT_EQ(pb()->GetFloat(pc_f_number, 0), 2.8f);
    // The copy belongs to no node, so the test has to delete it.
    copy->DeleteThis();
}

}  // namespace
