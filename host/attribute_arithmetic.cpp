#include "host/attribute_arithmetic.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

namespace {

template <class T>
constexpr bool is_real_element = std::is_same<T, double>::value || std::is_same<T, float>::value ||
                                 std::is_same<T, int>::value || std::is_same<T, char>::value;

// float stays float; every other real element type is computed into doubles.
template <class T>
using real_result = typename std::conditional<std::is_same<T, float>::value, float, double>::type;

void report_unsupported(const char* operation) {
  fentra_report(std::string("ERROR in ") + operation +
                ":element type not supported, result set to NaN");
}

// out[i] = f(in[i]) in one pass over local storage; cloned per instruction set and chosen
// at run time, so the loops of the operations that have vector forms (division, product,
// square root: all rounded exactly as their scalar forms) run at the width of the machine.
template <class F, class T, class R>
__attribute__((target_clones("avx512f", "avx2", "default")))
void apply_all(F f, const T* in, R* __restrict out, int n) {
  for (int i = 0; i < n; ++i) out[i] = static_cast<R>(f(static_cast<double>(in[i])));
}

// Applies f to every element this rank holds, into a new array shaped and distributed like
// the operand. The elements are computed before the result's window is created, so no rank
// can reach them unset.
template <class F>
struct map_visitor : boost::static_visitor<Attribute_Array> {
  F f;
  const char* operation;
  map_visitor(F function, const char* name) : f(function), operation(name) {}

  template <class T>
  Attribute_Array operator()(const da<T>& a) const {
    if constexpr (is_real_element<T>) {
      using R = real_result<T>;
      da<R> result;
      const F function = f;
      result.da_create_initialised(a.da_dims, a.da_comm, 0, [&](R* out, int count) {
        apply_all(function, a.da_data, out, std::min(count, a.da_local_count()));
      });
      return Attribute_Array(std::move(result));
    } else {
      report_unsupported(operation);
      da<double> result;
      result.da_create_initialised(a.da_dims, a.da_comm, 0, [](double* out, int count) {
        std::fill_n(out, count, std::numeric_limits<double>::quiet_NaN());
      });
      return Attribute_Array(std::move(result));
    }
  }
};

template <class F>
Attribute map_elements(const Attribute& a, const char* operation, F f) {
  Attribute result;
  if (a.data == nullptr) {
    fentra_report(std::string("ERROR in ") + operation + ":attribute holds no value");
    return result;
  }
  point_to_context(result, a.context);  // the default one goes
  result.data = new Attribute_Array(boost::apply_visitor(map_visitor<F>(f, operation), *a.data));
  result.type = held_type(*result.data);
  return result;
}

// The smaller (Largest: larger) of x and the extreme so far; a NaN x keeps the extreme.
// Written as a selection, which maps onto the vector minimum and maximum instructions.
template <bool Largest>
inline double keep_extreme(double x, double extreme) {
  return (Largest ? x > extreme : x < extreme) ? x : extreme;
}

// The local extreme of the non-NaN elements of data[0..n), in one pass over local
// storage: independent lanes over blocks of elements, so the loop vectorises, then the
// lanes in order. The value is the one a single running comparison finds; of two zeros
// of different sign either may be returned.
template <bool Largest, class T>
__attribute__((target_clones("avx512f", "avx2", "default")))
double local_extreme(const T* data, int n) {
  constexpr int lanes = 16;
  const double start = Largest ? -std::numeric_limits<double>::infinity()
                               : std::numeric_limits<double>::infinity();
  double lane[lanes];
  for (double& l : lane) l = start;
  int i = 0;
  for (; i + lanes <= n; i += lanes)
    for (int k = 0; k < lanes; ++k)
      lane[k] = keep_extreme<Largest>(static_cast<double>(data[i + k]), lane[k]);
  double extreme = start;
  for (int k = 0; k < lanes; ++k) extreme = keep_extreme<Largest>(lane[k], extreme);
  for (; i < n; ++i) extreme = keep_extreme<Largest>(static_cast<double>(data[i]), extreme);
  return extreme;
}

template <bool Largest>
struct local_extreme_visitor : boost::static_visitor<double> {
  const char* operation;
  explicit local_extreme_visitor(const char* name) : operation(name) {}

  template <class T>
  double operator()(const da<T>& a) const {
    if constexpr (is_real_element<T>) {
      return local_extreme<Largest>(a.da_data, a.da_local_count());
    } else {
      report_unsupported(operation);
      return std::numeric_limits<double>::quiet_NaN();
    }
  }
};

struct communicator_visitor : boost::static_visitor<MPI_Comm> {
  template <class T>
  MPI_Comm operator()(const da<T>& a) const {
    return a.da_comm;
  }
};

template <bool Largest>
double global_extreme(Attribute& a, const char* operation) {
  double extreme = Largest ? -std::numeric_limits<double>::infinity()
                           : std::numeric_limits<double>::infinity();
  MPI_Comm comm = FENTRA_COMM;
  if (a.data != nullptr) {
    extreme = boost::apply_visitor(local_extreme_visitor<Largest>(operation), *a.data);
    comm = boost::apply_visitor(communicator_visitor(), *a.data);
  } else {
    fentra_report(std::string("ERROR in ") + operation + ":attribute holds no value");
  }
  MPI_Allreduce(MPI_IN_PLACE, &extreme, 1, MPI_DOUBLE, Largest ? MPI_MAX : MPI_MIN, comm);
  return extreme;
}

}  // namespace

Attribute pow(Attribute const& a, double p) {
  return map_elements(a, "pow", [p](double x) { return std::pow(x, p); });
}

Attribute operator/(double x, Attribute const& a) {
  return map_elements(a, "operator/", [x](double y) { return x / y; });
}

Attribute operator*(double x, Attribute const& a) {
  return map_elements(a, "operator*", [x](double y) { return x * y; });
}

Attribute sqrt(Attribute const& a) {
  return map_elements(a, "sqrt", [](double x) { return std::sqrt(x); });
}

double min(Attribute& a) { return global_extreme<false>(a, "min"); }

double max(Attribute& a) { return global_extreme<true>(a, "max"); }
