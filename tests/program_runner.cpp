/*
 * Starts a program as a child process with its standard streams redirected, and gathers its
 * output, exit state, time and peak memory for a test. RunProgram prepares pipes, an error file
 * and perhaps a pseudo-terminal before it forks; the child rearranges its descriptors and limits
 * and then executes the binary. The parent meanwhile feeds input from a thread and polls the
 * output until it ends, a wanted text appears or the deadline passes, and only then reaps the
 * child. The other functions give tests scratch folders, file contents and a check through /proc
 * that a process is idle.
 */
#include "program_runner.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One write may take only part of the text, so the loop goes on from what was accepted. An error
// ends it silently, as when the reader has gone.
void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
}

// A pseudo-terminal that passes bytes through unchanged (no CR added before LF), so the test sees exactly what
// the program wrote. Returns the master; the slave's descriptor is left in slave.
int OpenRawTerminal(int& slave) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    // The slave can be opened only once grantpt and unlockpt have both succeeded.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) throw std::runtime_error("posix_openpt failed");
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    if (slave < 0) throw std::runtime_error("cannot open the pseudo-terminal's slave");
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    return master;
}

// Whatever the terminal holds now; its end of output is an error (EIO) once the program has closed its side.
void Drain(int master, std::string& text) {
    for (;;) {
        pollfd fd{master, POLLIN, 0};
        // A timeout of zero makes this a pure check, so Drain returns at once when nothing is
        // waiting.
        if (poll(&fd, 1, 0) <= 0) return;
        char buffer[4096];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) return;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace

// A file that cannot be opened yields an empty string rather than an error.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::path Fixture(const std::string& relative) { return fs::path(TCFREQ_FIXTURES) / relative; }

bool AllThreadsAsleep(pid_t process) {
    const fs::path tasks = fs::path("/proc") / std::to_string(process) / "task";
    std::error_code error;
    for (const auto& task : fs::directory_iterator(tasks, error)) {
        // The third field of stat, after the name in parentheses: S for a sleep that a signal can end.
        const std::string stat = ReadFile(task.path() / "stat");
        // The name may itself hold spaces or parentheses, so the search runs from the end: in "12
        // (a) b) S 1" it finds the second parenthesis, and the state follows it. A thread that
        // vanished meanwhile reads as empty text and counts as not asleep.
        const std::size_t nameEnd = stat.rfind(')');
        if (nameEnd == std::string::npos || stat.compare(nameEnd, 3, ") S") != 0) return false;
    }
    // If the task folder cannot be listed, the loop has no entries to refuse, and the error code
    // makes the answer false.
    return !error;
}

ScratchFolder::ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "tcfreq-test-XXXXXX").string();
    // mkdtemp replaces the X's inside the string itself, so the pattern holds the real folder name
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // A test may have taken away the owner's rights to the folder, which would stop the removal of
    // its contents. The error codes keep the destructor from throwing.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path, ignored);
}

void ScratchFolder::Write(const std::string& name, const std::string& text) const {
    std::ofstream(path / name, std::ios::binary) << text;
}

std::string ScratchFolder::Read(const std::string& name) const { return ReadFile(path / name); }

ProgramRun RunProgram(const fs::path& folder, const RunOptions& options) {
    int outPipe[2];
    int inPipe[2] = {-1, -1};
    if (pipe(outPipe) != 0) throw std::runtime_error("pipe failed");
    if (options.piped && pipe(inPipe) != 0) throw std::runtime_error("pipe failed");
    // Standard error goes to a file outside the folder, which the program may not be allowed to write.
    std::string errPattern = (fs::temp_directory_path() / "tcfreq-stderr-XXXXXX").string();
    const int err = mkstemp(errPattern.data());
    if (err < 0) throw std::runtime_error("mkstemp failed");
    const fs::path errFile = errPattern;
    int terminal = -1;
    const int master = options.stderrOnTerminal ? OpenRawTerminal(terminal) : -1;
    std::vector<char*> argv{const_cast<char*>("tcfreq")};
    // These pointers borrow from the caller's options, which outlive the call; execv needs the
    // null pointer at the end.
    for (const std::string& argument : options.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    const auto launched = std::chrono::steady_clock::now();  // before the child can take its first step
    const pid_t child = fork();
    if (child == 0) {
        setsid();  // no controlling terminal: /dev/tty cannot be opened
        // The group goes first, because after setuid the process would no longer have the right to
        // change it.
        if (options.unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
        if (chdir(folder.c_str()) != 0) _exit(127);
        if (options.piped) {
            dup2(inPipe[0], 0);
            close(inPipe[0]);
            // Were the child to keep this write end, its own standard input would never reach end
            // of file.
            close(inPipe[1]);
        } else if (options.stdinKind == Stdin::Closed) {
            close(0);
        } else {
            const int null = open("/dev/null", O_RDONLY);
            dup2(null, 0);
            close(null);
        }
        dup2(outPipe[1], 1);
        close(outPipe[0]);
        close(outPipe[1]);
        // A descriptor passed on is never made the controlling terminal: only an open without O_NOCTTY could.
        dup2(master >= 0 ? terminal : err, 2);
        close(err);
        if (master >= 0) {
            close(terminal);
            close(master);
        }
        if (options.addressSpaceLimit > 0) {
            const rlimit limit{static_cast<rlim_t>(options.addressSpaceLimit),
                               static_cast<rlim_t>(options.addressSpaceLimit)};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
        }
        if (options.fileSizeLimit > 0) {
            const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
            // An ignored signal stays ignored across execv, so the default action is restored
            // explicitly.
            std::signal(SIGXFSZ, SIG_DFL);
        }
        for (const std::string& variable : options.environment) putenv(const_cast<char*>(variable.c_str()));
        execv(options.binary, argv.data());
        // Reached only when execv fails; _exit skips the exit handlers and stream buffers copied
        // from the test process.
        _exit(127);
    }
    // The parent's copy of the write end must go, or the read below would never see the end of the
    // output.
    close(outPipe[1]);
    close(err);
    if (master >= 0) close(terminal);
    std::string onTerminal;
    std::thread feeder;
    if (options.piped) {
        close(inPipe[0]);
        // With the signal ignored, writing to a program that has ended returns an error, which
        // stops WriteAll, instead of killing the test process.
        std::signal(SIGPIPE, SIG_IGN);
        // Fed from a thread of its own, so that a program busy writing its output never waits on us.
        feeder = std::thread([fd = inPipe[1], text = *options.piped] {
            WriteAll(fd, text);
            close(fd);
        });
    }

    ProgramRun run;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(options.timeoutSeconds);
    bool killed = false;
    const auto start = std::chrono::steady_clock::now();
    // True from the start when no interrupt is asked for, so the loop then skips the check and its
    // short waits.
    bool interrupted = options.interruptAfterSeconds <= 0 && !options.interruptWhen;
    for (;;) {
        if (!interrupted &&
            (options.interruptWhen ? options.interruptWhen()
                                   : std::chrono::steady_clock::now() - start >=
                                         std::chrono::duration<double>(options.interruptAfterSeconds))) {
            kill(child, options.interruptSignal);
            interrupted = true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Until the interrupt is sent, each wait is at most 1 ms so that its moment is not missed;
        // afterwards a wait may last until the deadline.
        if (!interrupted) left = std::min(left, std::chrono::milliseconds(1));
        if (left.count() <= 0) {
            run.timedOut = true;
            break;
        }
        if (master >= 0) {
            // The terminal holds little: read it as it fills, or the program would wait on it.
            Drain(master, onTerminal);
            left = std::min(left, std::chrono::milliseconds(10));
        }
        pollfd fd{outPipe[0], POLLIN, 0};
        // A wait that ends without output goes round again, where the interrupt, the deadline and
        // the terminal are looked at anew.
        if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[65536];
        const ssize_t n = read(outPipe[0], buffer, sizeof buffer);
        if (n <= 0) break;
        run.out.append(buffer, static_cast<std::size_t>(n));
        // The search covers all output so far, so a text split between two reads is still found.
        if (!options.stopAfter.empty() && run.out.find(options.stopAfter) != std::string::npos) {
            killed = true;
            break;
        }
    }
    // The kill must come before wait4, which would otherwise block on a program still running.
    if (killed || run.timedOut) kill(child, SIGKILL);
    close(outPipe[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    // Linux gives ru_maxrss in units of 1024 bytes.
    run.peakBytes = 1024.0 * static_cast<double>(usage.ru_maxrss);
    // Joined only after the child is reaped: a feeder blocked on a full pipe is released when the
    // reading end closes.
    if (feeder.joinable()) feeder.join();
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - launched).count();
    // After a kill from here the status stays -1, while the signal field still reports SIGKILL.
    if (!killed && !run.timedOut && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    run.err = ReadFile(errFile);
    fs::remove(errFile);
    if (master >= 0) {
        // Picks up what was written after the last pass of the loop; this text then replaces that
        // of the error file, which the program did not use.
        Drain(master, onTerminal);
        close(master);
        run.err = onTerminal;
    }
    return run;
}
