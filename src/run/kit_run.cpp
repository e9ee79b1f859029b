#include "run/solve_steps.h"

#include <cstdio>

#include "magnetics/coil_kit.h"
#include "report/kit_json.h"
#include "run/options.h"

void WriteKitFigures(const RunDescription& run, const Arrangement& agreed) {
    const KitFigures kit = ComputeKit(agreed.answers, run.request);
    WriteKit(run.file, KitJson(ProgramVersion(), agreed.answers, run.request, kit));
    if (kit.primary && kit.primary->top && kit.primary->top->streamersFirst)
        std::fprintf(stderr,
                     "tcfreq: the lossless top voltage %.1f kV is above the breakout voltage %.1f kV: streamers will "
                     "form before the top reaches it\n",
                     kit.primary->top->topKilovolts, kit.primary->top->breakoutKilovolts);
}
