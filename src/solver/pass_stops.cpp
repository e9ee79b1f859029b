#include "solver/pass_stops.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "core/run_stopped.h"

namespace {

[[noreturn]] void StopForFigures(const PassState& pass, const char* why) {
    char figures[96];
    std::snprintf(figures, sizeof figures, "C = %g pF, change %g %%", static_cast<double>(pass.Cap) * 1e12,
                  static_cast<double>(pass.Erp));
    throw RunStopped(std::string("the capacitance of this pass (") + figures + ") " + why +
                     "; check the sizes and the top voltage");
}

}  // namespace

void StopIfNotFinite(const PassState& pass) {
    // A capacitance of 0 twice running makes the change 0 / 0, which is never below the stop; a capacitance that
    // is not finite can never settle either. A change of plus or minus infinity (from a previous pass of exactly 0)
    // is finite again at the next pass.
    if (std::isfinite(pass.Cap) && !std::isnan(pass.Erp)) return;
    StopForFigures(pass, "is not a finite number with a finite change, so the run cannot settle");
}

void StopIfNoCapacitance(const PassState& pass) {
    // Early passes on a fine grid can still be at or below 0, before the field has spread to the Gauss sphere; the
    // figure a run ends with cannot.
    if (std::isfinite(pass.Cap) && pass.Cap > 0) return;
    StopForFigures(pass, "is the run's answer but not a finite number above 0");
}
