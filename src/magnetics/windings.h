#pragma once

#include <vector>

// Windings of circular, coaxial turns of round wire, each turn taken as a closed loop (the pitch of a helix left
// out), the current on the wire's surface as it is at the coil's frequency. Metres and henries throughout.

struct Turn {
    double radius;
    double height;
};

struct Winding {
    std::vector<Turn> turns;
    double wireRadius = 0;
};

// N turns evenly pitched over the length l from the height `base` (pitch p = l / N), turn i at base + (i + 1/2) p:
// a solenoid wound of wire of the given radius.
Winding SolenoidTurns(double radius, double base, double length, int turns, double wireRadius);

// Np turns evenly spaced along the straight line from the inner turn (radius r0 at height h0) to the outer one
// (r1 at h1), the first and the last; one turn is the inner turn alone.
Winding LineTurns(double r0, double h0, double r1, double h1, int turns, double wireRadius);

// Every turn's own loop inductance and every pair's mutual inductance (twice): the winding's inductance.
double WindingInductance(const Winding& winding);

// The same for evenly pitched turns of one radius, in N terms rather than N^2: since the pair of turns i and
// i + k sits k p apart whatever i is, L = N L_loop + 2 sum_{k=1}^{N-1} (N - k) M(a, a, k p).
double SolenoidInductance(double radius, double length, int turns, double wireRadius);

// The sum of M over every turn of one winding and every turn of the other.
double MutualInductance(const Winding& one, const Winding& other);

// The coupling coefficient M / sqrt(L1 L2) of two windings of inductances L1 and L2.
double Coupling(double M, double L1, double L2);

// Wheeler's formula for a single-layer solenoid of radius a and length l (in inches there, microhenries):
// L = a^2 N^2 / (9a + 10l), within about 1 % for coils longer than 0.8 a. Here in metres and henries.
double WheelerInductance(double radius, double length, int turns);

// The wire's length: N turns of a helix of radius a rising the pitch l / N each turn.
double HelixWireLength(double radius, double length, int turns);
