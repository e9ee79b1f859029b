#pragma once

#include <cstdio>
#include <functional>

// Writes a result file whole: into a temporary file beside it, renamed over the old file once complete, so that
// an interrupt leaves either the old file or the new one. A file that cannot be written earns one warning on
// standard error per run and the run goes on; the return value says whether the file was written.
bool WriteResultFile(const char* name, const std::function<void(std::FILE*)>& write);
