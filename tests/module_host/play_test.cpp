// module-host play against a real JACK server (the dummy driver, started by the test fixture
// under its own name in JACK_DEFAULT_SERVER). The capture client here records what play sends,
// with the server in freewheel mode, so that every cycle runs and no timing can lose a sample.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "live_patch.h"
#include "tests/support/case_name.h"
#include "tool_run.h"

namespace module_host_test {
namespace {

constexpr size_t kPorts = 4;

// A JACK client of the test with one input port per recorded pin. It records from the cycle
// its first port is connected on, into room made beforehand.
class CaptureClient {
  public:
    explicit CaptureClient(size_t frames) {
        client_ = jack_client_open("capture", JackNoStartServer, nullptr);
        if (client_ == nullptr) return;
        for (size_t i = 0; i < kPorts; ++i) {
            ports_.push_back(jack_port_register(client_, ("in_" + std::to_string(i + 1)).c_str(),
                                                JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
            samples_.emplace_back(frames);
        }
        jack_set_process_callback(client_, process, this);
        jack_activate(client_);
    }
    ~CaptureClient() {
        if (client_ == nullptr) return;
        jack_set_freewheel(client_, 0);
        jack_deactivate(client_);
        jack_client_close(client_);
    }
    CaptureClient(const CaptureClient&) = delete;
    CaptureClient& operator=(const CaptureClient&) = delete;

    jack_client_t* get() const { return client_; }
    std::vector<std::string> portNames() const {
        std::vector<std::string> names;
        for (jack_port_t* port : ports_) names.push_back(jack_port_name(port));
        return names;
    }
    // The channels recorded so far; call once the writer has stopped.
    std::vector<std::vector<float>> channels() const {
        std::vector<std::vector<float>> channels = samples_;
        for (auto& channel : channels) channel.resize(recorded_.load());
        return channels;
    }

  private:
    static int process(jack_nframes_t frames, void* argument) {
        auto& self = *static_cast<CaptureClient*>(argument);
        if (jack_port_connected(self.ports_[0]) == 0) return 0;
        size_t at = self.recorded_.load();
        size_t count = std::min<size_t>(frames, self.samples_[0].size() - at);
        for (size_t i = 0; i < kPorts; ++i) {
            auto* in = static_cast<const float*>(jack_port_get_buffer(self.ports_[i], frames));
            std::copy_n(in, count, self.samples_[i].begin() + ptrdiff_t(at));
        }
        self.recorded_.store(at + count);
        return 0;
    }

    jack_client_t* client_ = nullptr;
    std::vector<jack_port_t*> ports_;
    std::vector<std::vector<float>> samples_;
    std::atomic<size_t> recorded_{0};
};

// Play sends silence until its ports are connected; the patch starts at a cycle's first frame.
size_t leadingSilence(const std::vector<std::vector<float>>& channels) {
    size_t frame = 0;
    while (frame < channels[0].size()) {
        for (const auto& channel : channels)
            if (channel[frame] != 0.0f) return frame;
        ++frame;
    }
    return frame;
}

// The server keeps its period here. A period changed while the patch plays is left to the test
// without a server (tests/reliability/live_play_test.cpp): in freewheel the patch's rest plays
// in a few milliseconds, before or after the server has switched, so no timing-free check of it
// exists here.
TEST(Play, CaptureHoldsExactlyWhatRenderWrites) {
    ScratchFolder folder;
    std::filesystem::path patch = folder.write("live.json", kLivePatch);
    ToolRun render = runModuleHost({"render", patch.string(), "--out", "out", "-q"}, folder.path());
    ASSERT_EQ(render.exitStatus, 0) << render.err;
    std::vector<std::vector<float>> rendered = readWavChannels(folder.path() / "out" / "live.wav");
    ASSERT_EQ(rendered.size(), kPorts);
    ASSERT_NE(rendered[0][0], 0.0f);

    CaptureClient capture(rendered[0].size() * 4);
    ASSERT_NE(capture.get(), nullptr) << "no JACK server " << getenv("JACK_DEFAULT_SERVER");
    ASSERT_EQ(jack_get_sample_rate(capture.get()), 48000u);
    ASSERT_EQ(jack_get_buffer_size(capture.get()), 256u);
    ASSERT_EQ(jack_set_freewheel(capture.get(), 1), 0);
    std::vector<std::string> arguments = {"play", patch.string()};
    for (const std::string& port : capture.portNames()) {
        arguments.push_back("--connect");
        arguments.push_back(port);
    }
    ToolRun play = finishModuleHost(startModuleHost(arguments, folder.path(), {}), folder.path());
    ASSERT_EQ(play.exitStatus, 0) << play.err;
    EXPECT_EQ(play.out.find("note:"), std::string::npos) << play.out;
    EXPECT_NE(play.out.find("played 0.500 s"), std::string::npos) << play.out;
    jack_set_freewheel(capture.get(), 0);
    jack_deactivate(capture.get());

    std::vector<std::vector<float>> captured = capture.channels();
    size_t start = leadingSilence(captured);
    EXPECT_EQ(start % 256, 0u);
    ASSERT_GE(captured[0].size(), start + rendered[0].size());
    const size_t compared = rendered[0].size();
    for (size_t i = 0; i < kPorts; ++i) {
        // Bit for bit: the same floats, not close ones.
        EXPECT_EQ(0, std::memcmp(captured[i].data() + start, rendered[i].data(),
                                 compared * sizeof(float)))
            << "channel " << i;
    }
}

struct PlayInterruption {
    const char* name;
    int signalNumber;
    int exitStatus;
    const char* said;
};

// The same rule as render's: 128 plus the signal's number, the signal named.
const PlayInterruption kPlayInterruptions[] = {
    {"Sigint", SIGINT, 130, ", stopped by Ctrl-C (SIGINT)\n"},
    {"Sigterm", SIGTERM, 143, ", stopped by SIGTERM\n"},
};

class PlayInterruptedTest : public ::testing::TestWithParam<PlayInterruption> {};

TEST_P(PlayInterruptedTest, ClosesTheClientAndNamesTheSignal) {
    const PlayInterruption& c = GetParam();
    ScratchFolder folder;
    std::filesystem::path patch = folder.write("held.json", kLivePatch);
    jack_client_t* observer = jack_client_open("observer", JackNoStartServer, nullptr);
    ASSERT_NE(observer, nullptr);
    pid_t child = startModuleHost({"play", patch.string(), "--duration", "600"}, folder.path(), {});
    bool appeared = false;
    for (int tries = 0; tries < 500 && !appeared; ++tries) {
        appeared = jack_port_by_name(observer, "held:expr.Y") != nullptr;
        if (!appeared) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(child, c.signalNumber);
    ToolRun play = finishModuleHost(child, folder.path());
    EXPECT_TRUE(appeared);
    EXPECT_EQ(play.exitStatus, c.exitStatus) << play.err;
    EXPECT_NE(play.out.find(c.said), std::string::npos) << play.out;
    EXPECT_EQ(jack_port_by_name(observer, "held:expr.Y"), nullptr);
    jack_client_close(observer);
}

INSTANTIATE_TEST_SUITE_P(Signals, PlayInterruptedTest, ::testing::ValuesIn(kPlayInterruptions),
                         test_support::CaseName());

TEST(Play, NoServerGivesOneMessage) {
    ScratchFolder folder;
    std::filesystem::path patch = folder.write("live.json", kLivePatch);
    ToolRun play =
        finishModuleHost(startModuleHost({"play", patch.string()}, folder.path(),
                                         {"JACK_DEFAULT_SERVER=module-host-test-no-such-server"}),
                         folder.path());
    EXPECT_EQ(play.exitStatus, 1);
    EXPECT_EQ(play.err,
              "module-host: play: no JACK server is running (start one, e.g. jackd -d alsa, or "
              "run under PipeWire with pw-jack module-host play ...)\n");
}

}  // namespace
}  // namespace module_host_test
