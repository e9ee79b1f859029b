#pragma once

#include <cmath>

// Peek's onset fields in air at sea level (relative density 1), where the air at a smooth conductor's surface
// begins to glow and break out, peak kV/cm with the radius in cm. Peek measured cylinders and spheres apart: the
// sphere's field falls off faster, so a thinner layer of air sees it and the onset depends more on the radius.

// A smooth cylinder (a wire, a toroid's cord) of radius r: E = 30 (1 + 0.301 / sqrt(r)).
inline double PeekCylinderOnsetKilovoltsPerCm(double radiusCm) { return 30 * (1 + 0.301 / std::sqrt(radiusCm)); }

// A sphere of radius R: E = 27.2 (1 + 0.54 / sqrt(R)); 3.7 % below the cylinder's at 5 in, 5.6 % at 10 in.
inline double PeekSphereOnsetKilovoltsPerCm(double radiusCm) { return 27.2 * (1 + 0.54 / std::sqrt(radiusCm)); }
