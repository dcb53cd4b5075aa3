// The machine-readable outputs, parsed back: info --json and render --json-summary.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tool_run.h"

namespace module_host_test {
namespace {

using Json = nlohmann::json;

TEST(InfoJson, DescribesThePluginAndEveryPin) {
    ScratchFolder folder;
    ToolRun run = runModuleHost({"info", "Kesh-Rnd", "--json"}, folder.path());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    Json info = Json::parse(run.out);
    EXPECT_EQ(info["name"], "Kesh-Rnd");
    EXPECT_EQ(info["id"], "Kesh-Rnd");
    EXPECT_EQ(info["form"], "single-export");
    // rfind at position 0 returns 0 only when about begins with this line, so the text after it is
    // not checked.
    EXPECT_EQ(info["about"].get<std::string>().rfind("Seeded Random Generator v1.2\n", 0), 0u);
    ASSERT_EQ(info["pins"].size(), 5u);
    const Json& seed = info["pins"][3];
    EXPECT_EQ(seed["name"], "Seed");
    EXPECT_EQ(seed["direction"], "input");
    EXPECT_EQ(seed["type"], "Stream");
    EXPECT_EQ(seed["default"], 0.0);
    // A range is a list of volt intervals, here the single interval 0 to 10000 V.
    EXPECT_EQ(seed["ranges"], Json::parse(R"([{ "lowVolts": 0, "highVolts": 10000 }])"));
    EXPECT_EQ(info["pins"][1]["default"], 10.0);
    // An output pin has no default key at all, not a null one.
    EXPECT_FALSE(info["pins"][2].contains("default"));

    ToolRun quorval = runModuleHost({"info", "Dalt Quorval", "--json"}, folder.path());
    ASSERT_EQ(quorval.exitStatus, 0) << quorval.err;
    Json pins = Json::parse(quorval.out)["pins"];
    EXPECT_EQ(pins[0]["default"], "y = a + b + c + d");
    // An enumeration's default is given by choice name under defaultChoice; the choices pair each
    // name with its value.
    EXPECT_EQ(pins[1]["defaultChoice"], "Sample Rate");
    EXPECT_EQ(pins[1]["choices"], Json::parse(R"([{ "name": "Sample Rate", "value": 0 },
                              { "name": "Sample Frames", "value": 1 }])"));
}

TEST(RenderJsonSummary, CarriesTheFiguresTheFilesAndTheWarnings) {
    ScratchFolder folder;
    // 1000 Hz for 1 s gives 1000 samples, ten blocks of 100; the Function text "y = a +" is
    // incomplete but does not stop the render.
    folder.write("patch.json", R"({ "sampleRate": 1000, "blockSize": 100, "duration": 1,
        "instances": {
            "clk": { "plugin": "Kesh Clock", "pins": { "Freq": 4 } },
            "q": { "plugin": "Dalt Quorval", "pins": { "Function": "y = a +" } }
        },
        "connections": [ { "from": "clk.Clock", "to": "q.a" } ],
        "record": ["clk.Clock"] })");
    ToolRun run =
        runModuleHost({"render", "patch.json", "--out", "out", "--json-summary"}, folder.path());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    Json summary = Json::parse(run.out);
    EXPECT_EQ(summary["samples"], 1000);
    EXPECT_EQ(summary["sampleRate"], 1000.0);
    EXPECT_EQ(summary["blockSize"], 100);
    // The WAV and the SVG, in that order, under the out folder relative to where the tool ran.
    EXPECT_EQ(summary["files"], Json::parse(R"(["out/patch.wav", "out/patch.svg"])"));
    // 4 Hz for 1 s: four cycles, each starting high at 5 V.
    const Json& clock = summary["pins"][0];
    EXPECT_EQ(clock["pin"], "clk.Clock");
    EXPECT_EQ(clock["risingEdges"], 4);
    EXPECT_EQ(clock["minVolts"], 0.0);
    EXPECT_NEAR(clock["maxVolts"].get<double>(), 5.0, 1e-6);
    ASSERT_EQ(summary["instances"].size(), 2u);
    EXPECT_EQ(summary["instances"][0]["instance"], "clk");
    EXPECT_EQ(summary["instances"][1]["module"], "Dalt-F Quorval");
    // The text "y = a +" is seven characters long, so column 8 is just past its end, where the
    // parser ran out of text.
    EXPECT_EQ(summary["warnings"], Json::parse(R"([{ "where": "instances.q.pins.Function",
        "column": 8, "message": "Syntax error at the end of the text" }])"));
}

}  // namespace
}  // namespace module_host_test
