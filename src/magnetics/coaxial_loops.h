#pragma once

// Inductances of circular, coaxial turns, in henries; lengths in metres.

// Maxwell's mutual inductance of two coaxial circular loops of radii a and b whose planes are d apart:
// M = mu0 sqrt(ab) [(2/k - k) K(k) - (2/k) E(k)], k^2 = 4ab / ((a + b)^2 + d^2). Symmetric in a and b.
double LoopMutualInductance(double a, double b, double d);

// The self-inductance of one circular loop of radius a bent from round wire of radius rho (rho much smaller than a),
// with the current on the wire's surface as it is at radio frequencies (no internal inductance):
// L = mu0 a (ln(8a / rho) - 2).
double LoopSelfInductance(double a, double rho);
