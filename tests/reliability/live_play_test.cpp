// module-host play's period as the audio server's thread runs it, without a server: the bound
// patch's next samples into the period's buffers. Over a patch with timed changes of every kind
// (a level, a number, a choice, a longer and a shorter Function text) and statuses forwarded
// along connections, a period allocates nothing, frees nothing and makes no system call, and the
// samples are render's, whatever periods the server chooses on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "host/patch/live_player.h"
#include "host/patch/loaded_plugin.h"
#include "host/patch/patch_binding.h"
#include "host/patch/patch_reader.h"
#include "host/patch/patch_runner.h"
#include "tests/module_host/live_patch.h"
#include "tests/reliability/process_sandbox.h"
#include "tests/support/case_name.h"
#include "tests/support/libraries.h"

namespace {

// The block size the live patch is bound for.
constexpr int32_t kBlock = 256;

patch::BoundPatch boundPatch() {
    using test_support::Library;
    using test_support::libraryPath;
    const std::map<std::string, std::string> paths = {
        {"Dalt Quorval", libraryPath(Library::DaltQuorval)},
        {"Kesh Clock", libraryPath(Library::KeshClock)},
        {"Kesh-Rnd", libraryPath(Library::KeshRnd)}};
    return patch::bindPatch(patch::parsePatch(module_host_test::kLivePatch, "live.json"),
                            [&](const std::string& name) {
                                return std::make_shared<const patch::LoadedPlugin>(paths.at(name));
                            });
}

// The server's side of a run: output buffers of the longest period, and the periods in turn.
class Server {
  public:
    Server(patch::LivePlayer& player, size_t outputs, std::vector<int32_t> periods)
        : player_(player), periods_(std::move(periods)), samples_(outputs) {
        int32_t longest = *std::ranges::max_element(periods_);
        for (std::vector<float>& buffer : samples_) buffer.assign(size_t(longest), -1.0f);
        for (std::vector<float>& buffer : samples_) buffers_.push_back(buffer.data());
    }

    // Runs the period `n` (the list over and over) and returns its length.
    int32_t runPeriod(size_t n) {
        int32_t frames = periods_[n % periods_.size()];
        player_.process(buffers_, frames);
        return frames;
    }

    std::span<const float> output(size_t o, int32_t frames) const {
        return std::span(samples_[o]).first(size_t(frames));
    }

  private:
    patch::LivePlayer& player_;
    std::vector<int32_t> periods_;
    std::vector<std::vector<float>> samples_;
    std::vector<float*> buffers_;
};

struct PeriodCase {
    const char* name;
    std::vector<int32_t> periods;  // the server's, in turn
};

void PrintTo(const PeriodCase& period, std::ostream* out) {
    *out << period.name;
}

class LivePlay : public testing::TestWithParam<PeriodCase> {
  protected:
    void SetUp() override {
        player_ = std::make_unique<patch::PatchPlayer>(bound_);
        player_->open();
        live_ = std::make_unique<patch::LivePlayer>(*player_, bound_.record.size());
    }

    patch::BoundPatch bound_ = boundPatch();
    std::unique_ptr<patch::PatchPlayer> player_;
    std::unique_ptr<patch::LivePlayer> live_;
};

TEST_P(LivePlay, PeriodsAllocateNothingAndMakeNoSystemCall) {
    SKIP_WITHOUT_PROCESS_SANDBOX();
    Server server(*live_, bound_.record.size(), GetParam().periods);
    auto wholeRun = [&] {
        server.runPeriod(0);  // before the start: silence
        live_->start();
        for (size_t n = 0; !live_->finished(); ++n) server.runPeriod(n);
        server.runPeriod(0);  // after the end: silence
    };
    EXPECT_TRUE(reliability::inProcessSandbox(wholeRun));
}

TEST_P(LivePlay, PlaysExactlyWhatRenderWrites) {
    std::vector<std::vector<float>> rendered(bound_.record.size());
    patch::renderPatch(bound_, [&](const patch::RecordedBlock& block) {
        for (size_t o = 0; o < rendered.size(); ++o)
            rendered[o].insert(rendered[o].end(), block.pins[o].begin(), block.pins[o].end());
    });
    Server server(*live_, bound_.record.size(), GetParam().periods);
    std::vector<std::vector<float>> played(bound_.record.size());
    int32_t frames = server.runPeriod(0);
    for (size_t o = 0; o < played.size(); ++o)
        EXPECT_TRUE(std::ranges::all_of(server.output(o, frames), [](float x) { return x == 0; }))
            << "before the start, output " << o;
    live_->start();
    for (size_t n = 0; !live_->finished(); ++n) {
        frames = server.runPeriod(n);
        for (size_t o = 0; o < played.size(); ++o)
            std::ranges::copy(server.output(o, frames), std::back_inserter(played[o]));
    }
    for (size_t o = 0; o < played.size(); ++o) {
        const std::vector<float>& expected = rendered[o];
        ASSERT_GE(played[o].size(), expected.size());
        // Bit for bit: the same floats, not close ones; silence once the patch has ended.
        EXPECT_EQ(0, std::memcmp(played[o].data(), expected.data(), expected.size() * 4))
            << bound_.record[o].name;
        EXPECT_TRUE(std::all_of(played[o].begin() + ptrdiff_t(expected.size()), played[o].end(),
                                [](float x) { return x == 0; }))
            << "after the end, " << bound_.record[o].name;
    }
}

// The server may change its period while the patch plays.
INSTANTIATE_TEST_SUITE_P(
    Periods, LivePlay,
    testing::Values(PeriodCase{"TheBlockSize", {kBlock}}, PeriodCase{"FourBlocks", {4 * kBlock}},
                    PeriodCase{"ChangingBetweenWholeBlocks", {kBlock, 2 * kBlock, 8 * kBlock}},
                    PeriodCase{"ShorterThanTheBlock", {kBlock / 4}},
                    PeriodCase{"UnevenAndChanging", {kBlock, 100, 37, 3 * kBlock, 1000}}),
    test_support::CaseName());

}  // namespace
