#pragma once

#include <cmath>

// The coil and its room as the user answered the questions, in the user's unit: diameters as diameters, the
// inductance in millihenries, a first terminal at height 0 meaning "on top of the winding". A new cycle of the
// dialogue keeps these answers for the questions answered by an empty line, so everything that follows from an
// answer is derived again from it (below), never stored over it.
struct CoilAnswers {
    float Acc = 0;          // grid size: ceiling cells times wall cells is about Acc squared
    int MultD = 0;          // unit choice, 1 mm .. 5 metres
    float BareOrTerminated = 0;  // 1 bare secondary, 2 terminated, as answered (0 before the first answer)
    float Ceil = 0;
    float Wall = 0;
    float PriH = 0;         // height of the primary's inner turn
    float PriD0 = 0;        // inner diameter of the primary
    float PriD = 0;         // outer diameter of the primary
    float PriH1 = 0;        // height of the primary's outer turn
    float StriH = 0;        // strike rail height, 0 for none
    float StriD = 0;        // strike rail loop diameter, 0 for none
    float SecB = 0;         // height of the secondary's lowest winding
    float SecD = 0;
    float SecL = 0;
    float SecIndmH = 0;     // millihenries
    float TermH = 0;        // first terminal's centre height; 0 puts it on top of the winding
    float TermCordD = 0;    // first terminal's cord diameter (a sphere's diameter)
    float TermD = 0;        // centre-to-centre diameter of a toroid, 0 for a sphere
    float TermH2 = 0;       // second terminal's centre height; below the first it is raised to it
    float TermCordD2 = 0;
    float TermD2 = 0;
    float TermV = 0;        // top voltage

    bool Bare() const { return BareOrTerminated == 1.0f; }
};

// The unit choices 1 .. 5 of the dialogue: inches per unit, the unit's symbol and its name.
struct LengthUnit {
    double inches;
    const char* symbol;
    const char* name;
};
inline const LengthUnit& UnitOf(int MultD) {
    static constexpr LengthUnit kUnits[] = {{0.0393700787402, "mm", "millimetres"},
                                            {0.393700787402, "cm", "centimetres"},
                                            {1, "in", "inches"},
                                            {12, "ft", "feet"},
                                            {39.3700787402, "m", "metres"}};
    static constexpr LengthUnit kUnknown = {0, "units", "unknown"};
    return MultD >= 1 && MultD <= 5 ? kUnits[MultD - 1] : kUnknown;
}

// Inches per user unit; 0 for a choice outside 1 .. 5.
inline double InchesPerUnit(int MultD) { return UnitOf(MultD).inches; }

// The dialogue's scale: grid cells per user unit at which ceiling cells times wall cells make the grid size
// squared, computed in this order.
inline double FirstGridScale(const CoilAnswers& a) {
    const double acc = a.Acc;
    return std::sqrt(acc * acc / a.Ceil / a.Wall);
}

// The inductance in henries, as a float: the quotient of the answer by 1000.
inline float SecIndHenries(const CoilAnswers& a) { return static_cast<float>(a.SecIndmH / 1000.0); }

// The top of the winding, in the user's unit.
inline float TopOfWinding(const CoilAnswers& a) {
    return static_cast<float>(static_cast<double>(a.SecL) + a.SecB);
}

// Where the terminals stand: a bare coil's heights sit at the top of the winding; a terminated coil's first
// terminal answered at 0 sits there too, and the second never stands below the first.
inline float FirstTerminalHeight(const CoilAnswers& a) {
    return a.Bare() || a.TermH == 0 ? TopOfWinding(a) : a.TermH;
}
inline float SecondTerminalHeight(const CoilAnswers& a) {
    const float first = FirstTerminalHeight(a);
    return a.Bare() || first > a.TermH2 ? first : a.TermH2;
}

// The terminals' sizes in use: a bare coil has none, whatever a terminated cycle before it answered.
inline float FirstTerminalRadius(const CoilAnswers& a) {
    return a.Bare() ? 0.0f : static_cast<float>(a.TermCordD / 2.0);
}
inline float FirstTerminalToroid(const CoilAnswers& a) { return a.Bare() ? 0.0f : a.TermD; }
inline float SecondTerminalRadius(const CoilAnswers& a) {
    return a.Bare() ? 0.0f : static_cast<float>(a.TermCordD2 / 2.0);
}
inline float SecondTerminalToroid(const CoilAnswers& a) { return a.Bare() ? 0.0f : a.TermD2; }
