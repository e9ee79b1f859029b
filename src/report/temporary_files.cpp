#include "report/temporary_files.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

enum State : int { kNone, kWriting, kDue };

struct Slot {
    std::atomic<const FileName*> file{nullptr};
    std::atomic<int> state{kNone};
};

Slot gSlots[kMostFiles];
std::atomic<bool> gStopping{false};
std::atomic<int> gStepsInHand{0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
              std::atomic<const FileName*>::is_always_lock_free);

// The signals that end a run from outside: the interrupt key, a kill, the terminal closing.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

void OnInterrupt(int signal) {
    const int savedErrno = errno;
    gStopping.store(true);
    // A step is one system call or a few; a second is far more than one takes, even on a slow disk.
    const timespec pause = {0, 1000000};
    for (int waited = 0; gStepsInHand.load() > 0 && waited < 1000; ++waited) nanosleep(&pause, nullptr);
    for (Slot& slot : gSlots) {
        const FileName* file = slot.file.load();
        if (file == nullptr) continue;
        const int state = slot.state.load();
        if (state == kWriting) unlink(file->temporary);
        if (state == kDue && rename(file->temporary, file->name) != 0) unlink(file->temporary);
    }
    errno = savedErrno;
    // The handler was installed to run once and not to block the signal during it: the default action now.
    raise(signal);
}

}  // namespace

FileStep::FileStep() {
    sigset_t interrupt;
    sigemptyset(&interrupt);
    for (const int signal : kEndingSignals) sigaddset(&interrupt, signal);
    pthread_sigmask(SIG_BLOCK, &interrupt, &previous_);
    gStepsInHand.fetch_add(1);
    if (gStopping.load()) {
        gStepsInHand.fetch_sub(1);
        for (;;) pause();  // the handler is ending the process
    }
}

FileStep::~FileStep() {
    gStepsInHand.fetch_sub(1);
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void CatchInterrupts() {
    for (const int signal : kEndingSignals) {
        struct sigaction action = {};
        if (sigaction(signal, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) continue;
        action = {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        // The other ending signals wait while the handler works; the same one, arriving again, ends the process.
        for (const int other : kEndingSignals)
            if (other != signal) sigaddset(&action.sa_mask, other);
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        sigaction(signal, &action, nullptr);
    }
}

void TakeFileSizeLimitAsAFullDisk() { std::signal(SIGXFSZ, SIG_IGN); }

int CreateTemporary(int slot, const FileName& file) {
    const FileStep step;
    gSlots[slot].file.store(&file);
    gSlots[slot].state.store(kWriting);
    const int fd = open(file.temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    const int error = errno;
    gSlots[slot].state.store(kNone);
    return -error;
}

void RenamesDue(std::span<const int> slots) {
    const FileStep step;
    for (const int slot : slots) gSlots[slot].state.store(kDue);
}

int RenameTemporary(int slot) {
    const FileStep step;
    const FileName& file = *gSlots[slot].file.load();
    int error = 0;
    if (rename(file.temporary, file.name) != 0) {
        error = errno;
        unlink(file.temporary);
    }
    gSlots[slot].state.store(kNone);
    return error;
}

void RemoveTemporary(int slot) {
    const FileStep step;
    unlink(gSlots[slot].file.load()->temporary);
    gSlots[slot].state.store(kNone);
}
