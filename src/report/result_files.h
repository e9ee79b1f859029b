#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>

// Writes a file whole: into a temporary file beside it, renamed over the old file once complete, so that an
// interrupt at any moment leaves either the old file or the new one, never a part. Returns 0, or the error
// that kept the file from being written (the old file then stays as it was).
int ReplaceFileWhole(const char* name, const std::function<void(std::FILE*)>& write);

// The result files of one run. A file that cannot be written earns one warning on standard error per run and the
// run goes on; later passes try again.
class ResultFiles {
public:
    // Writes the file whole; says whether it was written.
    bool Write(const char* name, const std::function<void(std::FILE*)>& write);

    // A short file whose text often stays the same: rewritten only when the text differs from what this run last
    // wrote into it, which leaves the same bytes on disk at every moment as rewriting it would.
    bool WriteText(const char* name, const std::string& text);

private:
    void WarnOnce(const char* name, int error);

    std::set<std::string> warned_;
    std::map<std::string, std::string> written_;  // the text last written whole into each file of WriteText
};
