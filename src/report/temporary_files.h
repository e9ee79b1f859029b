#pragma once

#include <csignal>
#include <span>

// The result files are replaced whole: each is written into a temporary file beside it (name.tmp) and renamed over
// the old one once complete, so that at any moment the file is the old one or the new one, never a part. Files
// that belong together are written first, all of them, and then renamed one after the other.
//
// An interrupt (Ctrl-C), a kill (SIGTERM) or the terminal closing (SIGHUP) ends the process by the default action
// of that signal, as it would without a handler, but
// first the handler removes the temporary files being written and completes the renames already begun, so that
// an interrupt leaves no temporary file behind and the files that belong together from one pass. The handler does
// only what is safe in a signal handler: it reads lock-free atomics, removes and renames files, sleeps briefly.
// While it works, no thread starts a step on the files (creating, renaming or removing a temporary), and it waits
// for the steps in hand to end.

// A result file by its place in the table of files; the handler completes due renames in this order.
struct FileName {
    const char* name;
    const char* temporary;
};
inline constexpr int kMostFiles = 8;

// Installs the handler, once, before the first file is written; not when the interrupt was ignored at the start.
void CatchInterrupts();

// A write past the process's file-size limit (ulimit -f) would raise SIGXFSZ, whose default action ends the
// process on the spot with a temporary file left behind. Ignored, the write fails with EFBIG instead and takes the
// way of a full disk: a table is warned about and left, a line of output.txt stops the run with its message.
void TakeFileSizeLimitAsAFullDisk();

// Creates `file`'s temporary afresh for writing: its descriptor, or -errno.
int CreateTemporary(int slot, const FileName& file);
// The temporaries of `slots`, each complete, are to be renamed; from here an interrupt completes the renames.
void RenamesDue(std::span<const int> slots);
// Renames a due temporary over its file: 0, or the error (the temporary is then removed).
int RenameTemporary(int slot);
// Removes a temporary that is not to be renamed.
void RemoveTemporary(int slot);

// A step on the files that an interrupt must not cut in two: the interrupt waits for its end. The thread that takes
// it is not interrupted during it, and a thread that would begin one after an interrupt waits for the end.
class FileStep {
public:
    FileStep();
    ~FileStep();
    FileStep(const FileStep&) = delete;
    FileStep& operator=(const FileStep&) = delete;

private:
    sigset_t previous_;
};
