#pragma once

// The program's pi is the 32-bit float nearest to it; the terminal outlines and the frequency use it at that
// precision, and the printed figures depend on it.
inline constexpr float pi = 3.1415927f;
