#ifndef FENTRA_BENCH_SUPERNOVA_REDSHIFTS_H
#define FENTRA_BENCH_SUPERNOVA_REDSHIFTS_H

#include <cstddef>
#include <vector>

// n redshifts spread as a supernova compilation's: 0.001 to 2.3, denser at low z, unsorted;
// the same n gives the same redshifts (a fixed linear congruential sequence).
inline std::vector<double> sample_redshifts(std::size_t n) {
  std::vector<double> z(n);
  unsigned long long state = 12345;
  for (std::size_t i = 0; i < n; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const double r = static_cast<double>(state >> 11) / 9007199254740992.0;  // [0, 1)
    z[i] = 0.001 + 2.3 * r * r;
  }
  return z;
}

#endif
