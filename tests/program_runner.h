#pragma once

#include <csignal>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Runs the built program in a folder of its own, detached from any controlling terminal (so the final wait ends
// at once), and collects what it printed.
struct ProgramRun {
    std::string out;
    std::string err;
    int status = -1;        // exit status, or -1 when it did not exit by itself
    int signal = 0;         // the signal that ended it, if one did
    bool timedOut = false;
    double seconds = 0;     // from its start to its end, as the test saw it
    double peakBytes = 0;   // the most memory it held at once (its largest resident set, what the fork copied of
                            // the test's own included)
};

enum class Stdin { Empty, Closed };

struct RunOptions {
    std::optional<std::string> piped;     // answers on standard input; otherwise Stdin below
    Stdin stdinKind = Stdin::Empty;
    std::string stopAfter;                // kill the program once its output holds this text
    double timeoutSeconds = 30;
    double interruptAfterSeconds = 0;     // send `interruptSignal` this long after the start
    int interruptSignal = SIGINT;         // the interrupt key; SIGTERM a kill, SIGHUP the terminal closing
    std::function<bool()> interruptWhen;  // or send it once this says the moment has come (asked every ms)
    bool unprivileged = false;            // run as nobody when the tests run as root, so permissions hold
    const char* binary = TCFREQ_BINARY;   // the program to run
    std::vector<std::string> arguments;   // after the program's name
    bool stderrOnTerminal = false;        // standard error on a pseudo-terminal (never the controlling one)
    double addressSpaceLimit = 0;         // bytes: the program's RLIMIT_AS (ulimit -v), 0 for none
    double fileSizeLimit = 0;             // bytes: its RLIMIT_FSIZE (ulimit -f), with SIGXFSZ at its default
                                          // action as a shell leaves it; 0 for none
    std::vector<std::string> environment; // NAME=value, added to the program's environment
};

ProgramRun RunProgram(const std::filesystem::path& folder, const RunOptions& options = {});

// Every thread of the process waits in the kernel (for a lock, a pipe, a terminal, a wake-up): none runs or is
// about to. A thread woken to work counts as running from its wake-up on, until it sleeps again.
bool AllThreadsAsleep(pid_t process);

// A fresh empty folder under the system's temporary folder, removed when the object goes.
struct ScratchFolder {
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::filesystem::path path;
    void Write(const std::string& name, const std::string& text) const;
    std::string Read(const std::string& name) const;
};

std::string ReadFile(const std::filesystem::path& file);
std::filesystem::path Fixture(const std::string& relative);

// The marker the program prints right before its calculation begins.
inline const char* const kColumnLabels = " Pass     Ccalc (pF)          Change            Fcalc (Hz)\n";
