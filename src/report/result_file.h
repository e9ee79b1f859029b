#pragma once

#include <cstdio>
#include <functional>

// Writes a file whole: into a temporary file beside it, renamed over the old file once complete, so that an
// interrupt at any moment leaves either the old file or the new one, never a part. Returns 0, or the error
// that kept the file from being written (the old file then stays as it was).
int ReplaceFileWhole(const char* name, const std::function<void(std::FILE*)>& write);

// A result file of a pass, written whole. A file that cannot be written earns one warning on standard error per
// run and the run goes on; the return value says whether the file was written.
bool WriteResultFile(const char* name, const std::function<void(std::FILE*)>& write);
