#pragma once

// Counters and results of the pass loop.
struct PassState {
    int count = 0;          // sweeps done so far
    int CountInc = 1000;    // sweeps per pass
    float Cap = 0;          // farads, latest pass
    float Cap1 = 1e-15f;    // farads, previous pass: a tiny start gives the first pass a huge but finite change
    float Erp = 100;        // percent change of Cap against Cap1
    float Fo = 0;           // hertz
    float StressMax = 0;    // volts per inch, from the latest stress dump
};
