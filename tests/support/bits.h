#ifndef FENTRA_TESTS_BITS_H
#define FENTRA_TESTS_BITS_H

// Bitwise comparison of floating-point results, for suites with or without MPI.
#include <cmath>
#include <cstring>

namespace fentra_test {

// The very same bits (NaN payloads and signs of zero included).
template <class T>
bool identical_bits(T a, T b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The same bits, or both NaN of any payload.
template <class T>
bool same_bits(T a, T b) {
  return (std::isnan(a) && std::isnan(b)) || identical_bits(a, b);
}

}  // namespace fentra_test

#endif
