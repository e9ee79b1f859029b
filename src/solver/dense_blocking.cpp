/*
 * Replaces Eigen's detected cache sizes with fixed ones.
 */
#include "solver/dense_blocking.h"

#include <Eigen/Core>

// Eigen keeps these process-wide, so only later products use them.
void PinDenseBlocking() { Eigen::setCpuCacheSizes(kPinnedL1Bytes, kPinnedL2Bytes, kPinnedL3Bytes); }
