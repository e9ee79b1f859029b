#pragma once

#include <vector>

// A solenoid's winding taken as a current sheet: its turns smeared evenly over a cylinder of radius a. Henries and
// metres throughout.

// Nagaoka's coefficient of a sheet of radius a and length x: the sheet's inductance over that of an infinitely
// long one of the same turns per metre, k_N = 4 / (3 pi k') [(k'^2 / k^2) (K(k) - E(k)) + E(k) - k] with
// k^2 = 4a^2 / (4a^2 + x^2), k' the complementary modulus. 0.6884 for a sheet as long as its diameter.
double NagaokaCoefficient(double a, double x);

// S(x) = mu0 pi a^2 |x| k_N(|x|), S(0) = 0: a sheet of length |x| with one turn per metre has inductance S(x). The
// mutual inductance of two coaxial sheets on the same cylinder follows from it by inclusion and exclusion.
double SheetFunction(double a, double x);

// The mutual inductance of the coaxial sheets [a1, a2] and [b1, b2] (heights along the axis) of radius `radius`,
// both wound with n turns per metre: (n^2 / 2) [S(b2 - a1) + S(b1 - a2) - S(b2 - a2) - S(b1 - a1)]. For one sheet
// with itself it is its own inductance, mu0 pi a^2 n^2 l k_N(l).
double SheetMutualInductance(double radius, double n, double a1, double a2, double b1, double b2);

// The self-inductance of a sheet of radius a and length l wound with N turns: mu0 pi a^2 N^2 k_N / l.
double SheetInductance(double a, double l, double turns);

// The turns N of a sheet of radius a and length l whose inductance is L.
double SheetTurnsFor(double a, double l, double L);

// The inductance matrix of the sheet cut into `segments` equal pieces along its length, each of turns / segments
// turns: element (A, B) at A * segments + B. Its elements add up to the whole sheet's inductance.
std::vector<double> SegmentInductanceMatrix(double a, double l, double turns, int segments);
