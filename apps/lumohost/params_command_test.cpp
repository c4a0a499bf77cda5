// `lumohost params` as a user runs it on a material, a map and a render element: each opens
// its rollouts where the host opens them (the material editor, the render dialog) and every
// control shows its parameter, its value or chosen item and its enabled state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumohost_test_support.h"

namespace {

using namespace lumohost_test;

class ParamsCommand : public LumohostTest {
  protected:
    ParamsCommand() : LumohostTest("lumohost_params_") {}
};

TEST_F(ParamsCommand, MaterialsMapsAndElementsShowTheirRolloutsInOrder) {
    struct Case {
        const char* className;
        // Lines of the output, each after the one before it.
        std::vector<std::string> lines;
    } cases[] = {
        {"LumoFastSSS2",
         {"block 0 \"LumoFastSSS2 parameters\"", "rollout \"General parameters\" (block 0, map 0)",
          "    100  drop-down list \"Custom\" (0 of 12)             enabled              preset",
          "rollout \"Diffuse and sub-surface scattering layers\" (block 0, map 1)",
          "   5001  label         \"scatter radius (in cm)",
          "rollout \"Specular layer\" (block 0, map 2)", "rollout \"Options\" (block 0, map 3)",
          "    127  drop-down list \"Simple\" (1 of 4)", "single_scatter",
          "   1002  edit          \"\"                             disabled             "
          "prepass_fileName",
          "   1003  custom button \"...\"                          disabled",
          "rollout \"Maps\" (block 0, map 4)", "texmap_bump_on"}},
        {"LumoSSS2",
         {"LumoSSS2  Class_ID(0x627e5ae7, 0x6cc059e7)  super class 0x1150",
          "rollout \"LumoSSS2 parameters\" (block 0, map 0)",
          "    184  check box     \"lumoVFB\"                      enabled, checked     lumoVFB",
          "    186  edit          \"1.000\"                        enabled              "
          "multiplier"}},
        // The older Fast SSS material: one generated rollout, its controls numbered from 100.
        {"LumoFastSSS",
         {"block 0 \"SkeletonTexmap parameters\"",
          "rollout \"LumoFastSSS Parameters\" (block 0, map 0)",
          "    100  edit          \"-1\"                           enabled              "
          "prepass_rate",
          "    128  spinner       \"\"                             enabled              "
          "back_texmap_multiplier"}},
        {"LumoSoftbox",
         {"rollout \"Base Parameters\" (dialog 101) (block 0, map 0)", "baseColor",
          "rollout \"Hot Spot / Dark Spot\" (dialog 106) (block 0, map 1)",
          "   1016  radio button  \"Hot Spot (Add)\"               enabled, checked     spotsMode",
          "rollout \"Gradients\" (dialog 105) (block 0, map 2)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        ASSERT_EQ(run(std::string("params ") + c.className), 0) << errors;
        std::size_t at = 0;
        for (const std::string& line : c.lines) {
            std::size_t found = output.find(line, at);
            ASSERT_NE(found, std::string::npos) << "lacks, after what came before: " << line << "\n"
                                                << output;
            at = found + line.size();
        }
    }
}

}  // namespace
