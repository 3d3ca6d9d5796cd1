#ifndef FENTRA_FRAMEWORK_STRICT_NUMBER_H
#define FENTRA_FRAMEWORK_STRICT_NUMBER_H

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>

// Numbers from a command line or a user's text, taken whole or not at all: no leading or
// trailing garbage, no silent wrap, no range clipping. Programs report a false result as a
// usage error.

// A decimal integer in [min_value, max_value].
inline bool parse_integer(const char* text, std::int64_t min_value, std::int64_t max_value,
                          std::int64_t& value) {
  if (text == nullptr || *text == '\0' || *text == ' ' || *text == '\t') return false;
  char* end = nullptr;
  errno = 0;
  const long long parsed = std::strtoll(text, &end, 10);
  if (errno == ERANGE || *end != '\0') return false;
  if (parsed < min_value || parsed > max_value) return false;
  value = parsed;
  return true;
}

// A finite floating-point number.
inline bool parse_finite_double(const char* text, double& value) {
  if (text == nullptr || *text == '\0' || *text == ' ' || *text == '\t') return false;
  char* end = nullptr;
  errno = 0;
  const double parsed = std::strtod(text, &end);
  if (errno == ERANGE || *end != '\0' || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

#endif
