#pragma once

// Eigen cuts a dense product into blocks sized from the processor's caches, and the blocks decide the order in
// which each sum is added up. So that the factor, its solves and the circuit's dense sums give the same bits on
// every machine, the block sizes are taken from fixed cache sizes instead of the machine's own. The factor pins
// them as it is made (a modes run's circuit comes after it), while no other thread makes a product.
void PinDenseBlocking();

// The cache sizes the blocks are cut for (bytes): those of the machine the program's figures were first taken on.
inline constexpr long kPinnedL1Bytes = 49152;
inline constexpr long kPinnedL2Bytes = 1048576;
inline constexpr long kPinnedL3Bytes = 402653184;
