#pragma once

#include <string>

#include "core/coil_answers.h"
#include "magnetics/coil_kit.h"

// The builder's figures of `tcfreq --kit FILE` as one JSON object: lengths in the answers' unit, the secondary's
// inductances in mH, the primary's in uH, capacitances in nF (the tank's) and pF (the secondary's), voltages in kV.
std::string KitJson(const std::string& version, const CoilAnswers& answers, const KitRequest& request,
                    const KitFigures& kit);

// Writes it into the file at `path`, replaced whole; stops the run (RunStopped) if it cannot.
void WriteKit(const std::string& path, const std::string& json);
