#pragma once

// Everything the user told us about the coil and its room, plus the two derived values that size the Gauss
// contour. Lengths are in the user's unit until ScaleToGrid converts them into grid cells.
struct CoilModel {
    float Acc = 0;       // grid size: ceiling cells times wall cells is about Acc squared
    int MultD = 0;       // unit choice, 1 mm .. 5 metres
    double Mult = 0;     // inches per user unit
    double AcF = 0;      // grid cells per user unit
    float Bare = 0;      // 1 bare secondary, 0 terminated
    float Ceil = 0;
    float Wall = 0;
    float PriH = 0;      // height of the primary's inner turn
    float PriD0 = 0;     // inner diameter of the primary
    float PriD = 0;      // outer diameter of the primary
    float PriH1 = 0;     // height of the primary's outer turn
    float StriH = 0;
    float StriD = 0;
    float SecB = 0;      // height of the secondary's lowest winding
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
    float Qstr = 0;      // answer to the confirmation
    float Htot = 0;      // highest reach of the terminals, in cells
    float g0 = 0;        // size of the Gauss contour, in cells
};
