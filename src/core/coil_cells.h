#pragma once

// The arrangement in grid cells, as the painting, the contour and the solver see it: heights and the room in whole
// cells, the secondary's diameter and the terminals' sizes with their fractions, the terminals as radii, the
// inductance in henries.
struct CoilCells {
    double Mult = 0;     // inches per user unit
    double AcF = 0;      // grid cells per user unit, lowered so that the secondary's radius is whole cells
    bool Bare = false;   // a bare secondary (no top terminal) or a terminated one
    float Ceil = 0;
    float Wall = 0;
    float PriH = 0;
    float PriD0 = 0;
    float PriD = 0;
    float PriH1 = 0;
    float StriH = 0;
    float StriD = 0;
    float SecB = 0;
    float SecD = 0;
    float SecL = 0;
    float SecInd = 0;    // henries
    float TermH = 0;     // terminal centre height
    float TermR = 0;     // cord radius
    float TermD = 0;     // centre-to-centre diameter of a toroid, 0 for a sphere
    float TermH2 = 0;
    float TermR2 = 0;
    float TermD2 = 0;
    float TermV = 0;     // top voltage
    float Htot = 0;      // highest reach of the terminals
    float g0 = 0;        // size of the Gauss contour
};
