#include "solver/charge_settling.h"

bool ChargeSettling::Settled(double Qt) {
    const bool same = std::fabs(Qt - previous_) <= 1e-12 * std::fabs(Qt);
    settledReports_ = same ? settledReports_ + 1 : 0;
    previous_ = Qt;
    return settledReports_ == 2;
}
