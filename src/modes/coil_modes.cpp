#include "modes/coil_modes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <numbers>
#include <string>

#include "core/run_stopped.h"
#include "core/units.h"
#include "magnetics/current_sheet.h"

extern "C" {
void dposv_(const char* uplo, const int* n, const int* nrhs, double* a, const int* lda, double* b, const int* ldb,
            int* info);
void dsygv_(const int* itype, const char* jobz, const char* uplo, const int* n, double* a, const int* lda,
            double* b, const int* ldb, double* w, double* work, const int* lwork, int* info);
}

namespace {

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", value);
    return text;
}

std::size_t At(int row, int column, int K) {
    return static_cast<std::size_t>(column) * static_cast<std::size_t>(K) + static_cast<std::size_t>(row);
}

// OpenBLAS, beneath LAPACK, takes a working buffer of 128 MiB from the allocator on a thread's first call and keeps
// it; when the system refuses it, it asks again for ever, and the run hangs. So before a thread's first call the
// memory is asked for here (the buffer and a little more, for its bookkeeping), and a system without it stops the
// run with the memory's message.
thread_local bool lapackBufferHeld = false;

void MakeSureLapackGetsItsBuffer() {
    if (lapackBufferHeld) return;
    void* room = std::malloc(std::size_t{129} << 20);
    if (room == nullptr) throw std::bad_alloc();
    std::free(room);
}

}  // namespace

std::vector<double> WindingInductanceMatrix(const CoilAnswers& answers, int segments) {
    const double metresPerUnit = FieldMetresPerUnit(answers.MultD);
    const double a = answers.SecD / 2.0 * metresPerUnit;
    const double l = answers.SecL * metresPerUnit;
    const double N = SheetTurnsFor(a, l, SecIndHenries(answers));
    return SegmentInductanceMatrix(a, l, N, segments);
}

CoilModes SolveCoilModes(const std::vector<double>& C, const std::vector<double>& M, int K, double L) {
    // X = M^-1 D, with D's column b holding +1 at segment b and -1 at segment b + 1 (node b + 1 ends segment b and
    // starts segment b + 1). The matrices are symmetric, so row and column order are the same to LAPACK.
    std::vector<double> Mf = M;
    std::vector<double> X(static_cast<std::size_t>(K) * static_cast<std::size_t>(K), 0.0);
    for (int b = 0; b < K; ++b) {
        X[At(b, b, K)] = 1;
        if (b + 1 < K) X[At(b + 1, b, K)] = -1;
    }
    int info = 0;
    MakeSureLapackGetsItsBuffer();
    dposv_("L", &K, &K, Mf.data(), &K, X.data(), &K, &info);
    lapackBufferHeld = true;
    if (info != 0) throw RunStopped("the winding's inductance matrix is not positive definite");
    // Gamma = D^T X, row a of D^T being D's column a; made exactly symmetric.
    std::vector<double> G(X.size(), 0.0);
    for (int a = 0; a < K; ++a)
        for (int b = 0; b < K; ++b) G[At(a, b, K)] = X[At(a, b, K)] - (a + 1 < K ? X[At(a + 1, b, K)] : 0.0);
    for (int a = 0; a < K; ++a)
        for (int b = 0; b < a; ++b) G[At(a, b, K)] = G[At(b, a, K)] = (G[At(a, b, K)] + G[At(b, a, K)]) / 2;
    std::vector<double> Cf(C.size());
    for (int i = 0; i < K; ++i)
        for (int j = 0; j < K; ++j) Cf[At(i, j, K)] = (C[At(i, j, K)] + C[At(j, i, K)]) / 2;

    std::vector<double> lambda(static_cast<std::size_t>(K));
    const int itype = 1;
    int lwork = -1;
    double size = 0;
    dsygv_(&itype, "V", "L", &K, G.data(), &K, Cf.data(), &K, lambda.data(), &size, &lwork, &info);
    if (info != 0 || !(size >= 1 && size < 1e9))
        throw RunStopped("LAPACK's dsygv refused the coil's " + std::to_string(K) + " nodes (info " +
                         std::to_string(info) + ")");
    lwork = static_cast<int>(size);
    std::vector<double> work(static_cast<std::size_t>(lwork));
    dsygv_(&itype, "V", "L", &K, G.data(), &K, Cf.data(), &K, lambda.data(), work.data(), &lwork, &info);
    const std::string nodes = " over its " + std::to_string(K) + " nodes";
    if (info > K) throw ModesNotFound("the coil's capacitance matrix" + nodes + " is not positive definite");
    if (info != 0)
        throw ModesNotFound("LAPACK's dsygv did not converge on the coil's modes" + nodes + " (info " +
                            std::to_string(info) + ")");
    // dsygv has succeeded; a lowest eigenvalue at or below 0 is a mode with no frequency.
    if (!(lambda[0] > 0))
        throw ModesNotFound("the coil's lowest mode" + nodes + " has omega squared " + Number(lambda[0]) +
                            ", not above 0");

    CoilModes modes;
    modes.segments = K;
    for (const double l2 : lambda) modes.frequencies.push_back(std::sqrt(l2) / (2 * std::numbers::pi));
    modes.Ceff = 1 / (lambda[0] * L);
    modes.voltages.assign(static_cast<std::size_t>(K) * static_cast<std::size_t>(K + 1), 0.0);
    for (int m = 0; m < K; ++m) {
        // To the top node's voltage; a mode whose top is (next to) still, to its largest.
        double scale = G[At(K - 1, m, K)];
        double largest = 0;
        for (int k = 0; k < K; ++k) largest = std::max(largest, std::fabs(G[At(k, m, K)]));
        if (!(std::fabs(scale) > 1e-9 * largest)) scale = largest;
        for (int k = 0; k < K; ++k)
            modes.voltages[static_cast<std::size_t>(m) * static_cast<std::size_t>(K + 1) + static_cast<std::size_t>(k) + 1] =
                G[At(k, m, K)] / scale;
    }
    for (int i = 0; i < K; ++i)
        for (int j = 0; j < K; ++j) modes.Cenergy += modes.Voltage(1, i + 1) * C[At(i, j, K)] * modes.Voltage(1, j + 1);
    // Mode 1's segment currents, up to j omega: X v = M^-1 D v.
    std::vector<double> segment(static_cast<std::size_t>(K), 0.0);
    for (int s = 0; s < K; ++s)
        for (int b = 0; b < K; ++b) segment[static_cast<std::size_t>(s)] += X[At(s, b, K)] * modes.Voltage(1, b + 1);
    modes.current.assign(static_cast<std::size_t>(K) + 1, 0.0);
    for (int k = 0; k <= K; ++k) {
        const double below = segment[static_cast<std::size_t>(std::max(k - 1, 0))];
        const double above = segment[static_cast<std::size_t>(std::min(k, K - 1))];
        modes.current[static_cast<std::size_t>(k)] = k == 0 || k == K ? (k == 0 ? above : below) : (below + above) / 2;
    }
    double peak = 0;
    for (const double i : modes.current)
        if (std::fabs(i) > std::fabs(peak)) peak = i;
    if (peak != 0)
        for (double& i : modes.current) i /= peak;
    return modes;
}
