// The light meter through lumohost, as a user measures with it: the example scene's "calls"
// measure, a call on the command line saves the CSV, and the numbers are the direct light of
// the sun at 60 degrees where it reaches the grid and nothing in the box's shadow. Calls that
// name what is not there are refused with what is wrong.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lumohost_test_support.h"

namespace {

using namespace lumohost_test;

class LumohostLightMeter : public LumohostTest {
  protected:
    LumohostLightMeter() : LumohostTest("lumohost_meter_") {}
    const fs::path scene = fs::path(LUMO_SCENES) / "light_meter.json";

    // The CSV's point rows: each a list of its comma-separated fields.
    std::vector<std::vector<std::string>> csvRows(const fs::path& csv) {
        std::istringstream in(slurp(csv));
        std::vector<std::vector<std::string>> rows;
        std::string line;
        for (int n = 0; std::getline(in, line); ++n) {
            if (n < 2)
                continue;  // the header and the column names
            std::vector<std::string> fields;
            std::istringstream l(line);
            for (std::string f; std::getline(l, f, ',');)
                fields.push_back(f);
            rows.push_back(fields);
        }
        return rows;
    }
};

TEST_F(LumohostLightMeter, TheExampleSceneMeasuresTheSunAndTheBoxsShadow) {
    const fs::path csv = dir_ / "meter.csv";
    ASSERT_EQ(run("call \"" + scene.string() + "\" 'meter:LumoLightMeterMixinInterface.SaveCSV(\"" +
                  csv.string() + "\")'"),
              0)
        << errors;
    EXPECT_NE(output.find("meter:LumoLightMeterMixinInterface.Calculate() -> ok"),
              std::string::npos)
        << output;
    const auto rows = csvRows(csv);
    ASSERT_EQ(rows.size(), 121u);
    // The box, 40 wide and 60 high beside the grid, shades the two columns nearest it in the
    // three middle rows.
    const std::set<int> shadow = {53, 54, 64, 65, 75, 76};
    for (int i = 0; i < 121; ++i) {
        ASSERT_GE(rows[std::size_t(i)].size(), 8u) << i;
        const double direct = std::stod(rows[std::size_t(i)][1]);
        if (shadow.count(i))
            EXPECT_EQ(direct, 0.0) << "point " << i;
        else
            EXPECT_NEAR(direct, 1299.0, 0.5) << "point " << i;  // 1500 x cos 30 degrees
    }
}

TEST_F(LumohostLightMeter, BadCallsAreRefusedNamingWhatIsWrong) {
    // A meter that nothing measures: each call is refused before any measurement.
    const fs::path small = write("small.json",
                                 R"({"objects": [{"name": "meter", "class": "LumoLightMeter",
                         "params": {"wsegs": 2, "lsegs": 2}}]})");
    struct Case {
        const char* call;
        const char* message;
    } cases[] = {
        {"nobody:LumoLightMeterMixinInterface.Calculate()", "no node \"nobody\""},
        {"meter:Nothing.Calculate()", "has no interface \"Nothing\""},
        {"meter:LumoLightMeterMixinInterface.Measure()", "has no function \"Measure\""},
        {"meter:LumoLightMeterMixinInterface.SaveCSV(3)", "argument \"filename\" expects a text"},
        {"meter:LumoLightMeterMixinInterface.Calculate(1)", "takes 0 argument(s), not 1"},
        {"meter:LumoLightMeterMixinInterface.SaveCSV([)", "no JSON values"},
        {"meter.Calculate()", "expects NODE:INTERFACE.FUNCTION(ARGUMENTS)"},
        // A script error raised by the function is shown with its text.
        {"meter:LumoLightMeterMixinInterface.SaveCSV(\"/nonexistent-folder/x.csv\")",
         "Can't open the file for writing"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run("call \"" + small.string() + "\" '" + c.call + "'"), 1) << c.call;
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.call << "\n" << errors;
    }
    // A scene's calls are checked with the scene, before anything runs.
    const fs::path bad = write("bad.json", R"({"objects": [], "calls": ["meter"]})");
    EXPECT_EQ(run("render \"" + bad.string() + "\""), 1);
    EXPECT_NE(errors.find("calls #0: expects NODE:INTERFACE.FUNCTION"), std::string::npos)
        << errors;
    EXPECT_EQ(run("call \"" + small.string() + "\""), 2);
}

}  // namespace
