#pragma once

#include <cmath>

// What one pass finds: the capacitance, its change against the previous pass and the resonant frequency.
struct PassFigures {
    float Cap = 0;    // farads
    float Erp = 0;    // percent change of Cap against the previous pass, signed
    float Fo = 0;     // hertz
};

// Counters and results of the pass loop.
struct PassState {
    int count = 0;          // sweeps done so far
    int CountInc = 1000;    // sweeps per pass
    float Cap = 0;          // farads, latest pass
    float Cap1 = 1e-15f;    // farads, previous pass: a tiny start gives the first pass a huge but finite change
    float Erp = 100;        // percent change of Cap against Cap1
    float Fo = 0;           // hertz
    float StressMax = 0;    // volts per inch, from the latest stress field

    void Take(const PassFigures& figures) {
        Cap = figures.Cap;
        Erp = figures.Erp;
        Fo = figures.Fo;
    }
};

// The run has settled once a pass changes the capacitance by less than this many percent, either way.
inline constexpr double kSettledChange = 0.0001;

// A falling capacitance is as far from settled as a rising one: the size of the change decides.
inline bool Settled(const PassState& pass) { return std::fabs(static_cast<double>(pass.Erp)) < kSettledChange; }
