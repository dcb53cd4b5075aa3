// The commands of module-host. Each prints its result on stdout and returns the exit status;
// faults are thrown (patch::PatchError, host::LoadError, std::runtime_error) and reported by
// main as one line.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "plugin_search.h"

namespace cli {

// module-host info PLUGIN: the plug-in's properties and pins, as the host application shows
// them, or as JSON.
int runInfo(const std::string& plugin, bool json, const PluginSearch& search);

// module-host list: the plug-ins found, one row each, or as a JSON array.
int runList(const PluginSearch& search, bool json);

struct CheckOptions {
    std::vector<std::string> patches;  // files, or "-" for standard input
    std::optional<std::string> text;   // a Function text given with --text
    bool quiet = false;
};

// module-host check: every Function text of the patches (or the texts given) as the expression
// module reads it. 0 when nothing was found, 1 when a problem was, or a patch was faulty.
int runCheck(const CheckOptions& options, const PluginSearch& search);

struct RenderOptions {
    std::string patch;  // a file, or "-" for standard input
    std::filesystem::path outFolder = ".";
    bool writeCsv = false;
    bool jsonSummary = false;
    bool quiet = false;
    bool strict = false;  // samples not finite or clipped are an error
    bool force = false;   // read-only files are replaced
    std::vector<std::string> audio;      // FILE:PIN,PIN[:FORMAT[:GAIN]], in place of the patch's
    std::string scopeFormat = "svg";     // svg, png or pdf
    std::optional<double> from, to;      // seconds, in place of the patch's scope window
    std::vector<std::string> scopePins;  // "inst.Pin", in place of the patch's scope pins
};

// module-host render PATCH: runs the patch, writes its audio outputs (by default <stem>.wav),
// the scope picture <stem>.svg|png|pdf (and <stem>.csv) into the out folder and prints a summary;
// the Function texts' problems go to stderr as warnings. Nothing is written when the patch is
// faulty, and a failed or interrupted render leaves the previous files as they were.
int runRender(const RenderOptions& options, const PluginSearch& search);

struct PlayOptions {
    std::string patch;                 // a file, or "-" for standard input
    std::vector<std::string> connect;  // the ports to connect the play ports to, in turn
    std::optional<double> duration;    // seconds; the patch's own duration when not given
    bool quiet = false;
};

// module-host play PATCH: runs the patch live as a JACK client named after the patch, one output
// port per recorded pin, at the server's sample rate and block size, until the patch's end,
// the duration or Ctrl-C (exit status 130). 1 when no server runs.
int runPlay(const PlayOptions& options, const PluginSearch& search);

}  // namespace cli
