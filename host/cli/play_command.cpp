#include <jack/jack.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands.h"
#include "expression_plugin/diagnostics/shown_text.h"
#include "function_text_report.h"
#include "host/patch/live_player.h"
#include "host/patch/patch_runner.h"
#include "interruption.h"
#include "patch_loading.h"

namespace cli {
namespace {

using expression_diagnostics::inQuotes;

// The signal that stopped play, or 0.
volatile std::sig_atomic_t interrupted = 0;

void onInterrupt(int signalNumber) {
    interrupted = signalNumber;
}

// Everything the server's threads touch, made before the client is activated: they read and
// write atomics and sample buffers only, and the main thread prints what they saw.
struct Live {
    Live(patch::PatchPlayer& patchPlayer, size_t portCount) : player(patchPlayer, portCount) {}

    patch::LivePlayer player;
    std::vector<jack_port_t*> ports;
    std::vector<float*> buffers;  // per port, refreshed at every period
    std::atomic<bool> serverGone{};
    std::atomic<uint32_t> xruns{};
    std::atomic<jack_nframes_t> period{};  // the server's latest, for the main thread's notes
    std::atomic<jack_nframes_t> serverRate{};
};

int process(jack_nframes_t frames, void* argument) {
    auto& live = *static_cast<Live*>(argument);
    for (size_t port = 0; port < live.ports.size(); ++port)
        live.buffers[port] = static_cast<float*>(jack_port_get_buffer(live.ports[port], frames));
    live.player.process(live.buffers, int32_t(frames));
    return 0;
}

int countXrun(void* argument) {
    static_cast<Live*>(argument)->xruns.fetch_add(1);
    return 0;
}

// The patch runs in blocks of the period it was bound for: a longer period runs as several
// blocks, a shorter one as a shorter block, so nothing changes here but a note.
int noteNewPeriod(jack_nframes_t frames, void* argument) {
    static_cast<Live*>(argument)->period.store(frames);
    return 0;
}

// The patch goes on at the rate its modules were opened with; the main thread notes the change.
int noteNewRate(jack_nframes_t rate, void* argument) {
    static_cast<Live*>(argument)->serverRate.store(rate);
    return 0;
}

void onShutdown(void* argument) {
    static_cast<Live*>(argument)->serverGone.store(true);
}

// libjack prints its own lines for a missing server and more; play says it once, its own way.
void quiet(const char*) {}

// The JACK client, closed whatever happens.
class Client {
  public:
    explicit Client(const std::string& name) {
        jack_set_error_function(quiet);
        jack_set_info_function(quiet);
        jack_status_t status{};
        client_ = jack_client_open(name.c_str(), JackNoStartServer, &status);
        if (client_ == nullptr)
            throw std::runtime_error(
                "play: no JACK server is running (start one, e.g. jackd -d alsa, or run under "
                "PipeWire with pw-jack module-host play ...)");
    }
    ~Client() {
        jack_deactivate(client_);
        jack_client_close(client_);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    jack_client_t* get() const { return client_; }

  private:
    jack_client_t* client_;
};

// What the server changed while the patch plays, said once per change from the main thread.
struct ServerNotes {
    jack_nframes_t period;
    jack_nframes_t rate;

    void print(const Live& live, double playingRate) {
        jack_nframes_t newPeriod = live.period.load();
        if (newPeriod != period) {
            std::printf("note: the server's period is now %u frames\n", newPeriod);
            std::fflush(stdout);
            period = newPeriod;
        }
        jack_nframes_t newRate = live.serverRate.load();
        if (newRate != rate) {
            std::printf("note: the server's sample rate is now %u Hz; the patch goes on at %g Hz\n",
                        newRate, playingRate);
            std::fflush(stdout);
            rate = newRate;
        }
    }
};

std::string clientName(const std::string& argument, const patch::Patch& patch) {
    std::string name = argument == "-" ? "stdin" : patch.file.stem().string();
    return name.substr(0, size_t(jack_client_name_size() - 1));
}

// The patch bound anew for the server's sample rate and period, and for the duration asked.
patch::BoundPatch bindForServer(LoadedPatch& loaded, const Client& client,
                                const PlayOptions& options, const PluginSearch& search) {
    double serverRate = jack_get_sample_rate(client.get());
    if (serverRate != loaded.patch.sampleRate) {
        if (!options.quiet)
            std::printf("note: the patch's sample rate is %g Hz; playing at the server's %g Hz\n",
                        loaded.patch.sampleRate, serverRate);
        loaded.patch.sampleRate = serverRate;
    }
    loaded.patch.blockSize = int32_t(jack_get_buffer_size(client.get()));
    patch::BoundPatch bound = bindLoadedPatch(loaded.patch, search);
    if (options.duration) {
        // Changes after the new end are never reached.
        bound.sampleCount = uint64_t(std::llround(*options.duration * serverRate));
    }
    return bound;
}

// One output port per recorded pin, named after it.
void registerPorts(const Client& client, const patch::BoundPatch& bound, Live& live) {
    for (const patch::BoundRecord& record : bound.record) {
        jack_port_t* port = jack_port_register(client.get(), record.name.c_str(),
                                               JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        if (port == nullptr)
            throw std::runtime_error("play: cannot make the port " + inQuotes(record.name));
        live.ports.push_back(port);
    }
    live.buffers.resize(live.ports.size());
}

// From here on the server's threads run `live`; its ports are connected to `connect`, in turn.
void activate(const Client& client, Live& live, const std::vector<std::string>& connect) {
    jack_set_process_callback(client.get(), process, &live);
    jack_set_xrun_callback(client.get(), countXrun, &live);
    jack_set_buffer_size_callback(client.get(), noteNewPeriod, &live);
    jack_set_sample_rate_callback(client.get(), noteNewRate, &live);
    jack_on_shutdown(client.get(), onShutdown, &live);
    if (jack_activate(client.get()) != 0) throw std::runtime_error("play: cannot activate");
    for (size_t i = 0; i < connect.size() && i < live.ports.size(); ++i)
        if (jack_connect(client.get(), jack_port_name(live.ports[i]), connect[i].c_str()))
            throw std::runtime_error("play: cannot connect " +
                                     std::string(jack_port_name(live.ports[i])) + " to " +
                                     connect[i]);
}

// Until the patch's end, the server's or Ctrl-C, noting what the server changes meanwhile.
void waitWhilePlaying(const Client& client, const Live& live, const patch::BoundPatch& bound,
                      bool quiet) {
    const double rate = bound.sampleRate;
    ServerNotes notes{jack_nframes_t(bound.blockSize), jack_nframes_t(rate)};
    while (!live.player.finished() && !live.serverGone.load() && interrupted == 0) {
        if (!quiet) notes.print(live, rate);
        usleep(10000);
    }
    jack_deactivate(client.get());
    // A change in the last moments, which the loop may not have seen.
    if (!quiet) notes.print(live, rate);
}

void printDroppedReports(const std::vector<patch::InstanceReport>& reports) {
    for (const patch::InstanceReport& report : reports)
        if (report.droppedReports != 0)
            std::printf(
                "note: %s reported more than play has room for per block; %llu "
                "host calls and statuses were dropped\n",
                report.name.c_str(), (unsigned long long)report.droppedReports);
}

}  // namespace

int runPlay(const PlayOptions& options, const PluginSearch& search) {
    // From the start: a Ctrl-C while the patch loads stops play as soon as it could start.
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    LoadedPatch loaded = loadPatch(options.patch, search);
    warnAboutFunctionTexts(loaded, options.quiet);

    Client client(clientName(options.patch, loaded.patch));
    patch::BoundPatch bound = bindForServer(loaded, client, options, search);
    const double rate = bound.sampleRate;
    patch::PatchPlayer player(bound);
    Live live(player, bound.record.size());
    live.period.store(jack_nframes_t(bound.blockSize));
    live.serverRate.store(jack_nframes_t(rate));
    registerPorts(client, bound, live);
    player.open();
    activate(client, live, options.connect);
    if (!options.quiet)
        std::printf("playing %s as JACK client \"%s\": %zu ports, %g Hz, %d-frame blocks, %.3f s\n",
                    patchName(loaded.patch).c_str(), jack_get_client_name(client.get()),
                    live.ports.size(), rate, bound.blockSize, double(bound.sampleCount) / rate);
    std::fflush(stdout);
    live.player.start();

    waitWhilePlaying(client, live, bound, options.quiet);
    std::vector<patch::InstanceReport> reports = player.close();
    if (live.serverGone.load()) throw std::runtime_error("play: the JACK server stopped");
    const int status = interrupted != 0 ? interruptedStatus(interrupted) : 0;
    if (options.quiet) return status;
    printDroppedReports(reports);
    uint32_t xruns = live.xruns.load();
    std::printf("played %.3f s, %u %s%s\n", double(player.position()) / rate, xruns,
                xruns == 1 ? "xrun" : "xruns",
                interrupted != 0 ? (", stopped by " + signalName(interrupted)).c_str() : "");
    return status;
}

}  // namespace cli
