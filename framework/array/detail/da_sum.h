// Element-wise sums of da<T>; included by da.h. Each rank works on its own slabs only.
#include "framework/array/element_sum.h"
#include "framework/report.h"

namespace fentra_sum {

// The result is laid out like the first operand; init sets this rank's elements before the
// result's window is created, so no rank can reach them unset (da_create_initialised).
template <class P, class Init>
da<P> make_result_like(const std::vector<int>& dims, MPI_Comm comm, Init init) {
  da<P> result;
  result.da_create_initialised(dims, comm, 0, init);
  return result;
}

template <class P>
void set_zero(P* storage, int count) {
  for (int i = 0; i < count; ++i) storage[i] = P{};
}

// Local index i names the same element in two arrays of one dimension list only when their
// communicators hold the same ranks in the same order; the comparison gives the same
// answer on every rank.
inline bool same_rank_order(MPI_Comm a, MPI_Comm b) {
  if (a == b) return true;
  int relation = MPI_UNEQUAL;
  MPI_Comm_compare(a, b, &relation);
  return relation == MPI_IDENT || relation == MPI_CONGRUENT;
}

template <class P>
da<P> zeros_like(const std::vector<int>& dims, MPI_Comm comm) {
  return make_result_like<P>(dims, comm, set_zero<P>);
}

template <class P>
da<P> report_not_defined(const std::vector<int>& dims, MPI_Comm comm) {
  da<P> result = zeros_like<P>(dims, comm);
  fentra_report("SUM NOT DEFINED FOR THESE TWO TYPES; Nothing done");
  fentra_report("If you typed z=x+y what you got is z=0");
  return result;
}

}  // namespace fentra_sum

template <class T>
template <class U>
da<typename promote_trait<T, U>::T_promote> da<T>::operator+(const da<U>& v) const {
  using P = typename promote_trait<T, U>::T_promote;
  using namespace fentra_sum;
  if constexpr (array_sum_defined<T, U>) {
    if (da_dims != v.da_get_dimensions()) {
      da<P> result = zeros_like<P>(da_dims, da_comm);
      fentra_report("Error: you are trying to add two da with different dimensions!");
      return result;
    }
    // Equal dimensions over the same ranks in the same order split both operands alike,
    // so the loop reads and writes plain local memory. The count test also turns away a
    // placeholder that carries dimensions but holds no elements.
    const int n = da_local_count();
    if (!same_rank_order(da_comm, v.da_comm) || v.da_local_count() != n) {
      da<P> result = zeros_like<P>(da_dims, da_comm);
      fentra_report("Error: you are trying to add two da distributed differently!");
      return result;
    }
    const T* mine = da_data;
    const U* other = v.da_data;
    return make_result_like<P>(da_dims, da_comm, [=](P* out, int count) {
      const int m = std::min(count, n);
      for (int i = 0; i < m; ++i) out[i] = form_element<P, second_operand::array>(mine[i], other[i]);
    });
  } else {
    return report_not_defined<P>(da_dims, da_comm);
  }
}

template <class T>
template <class U>
da<typename promote_trait<T, U>::T_promote> da<T>::operator+(U s) const {
  using P = typename promote_trait<T, U>::T_promote;
  using namespace fentra_sum;
  if constexpr (number_sum_defined<T, U>) {
    const T* mine = da_data;
    const int n = da_local_count();
    return make_result_like<P>(da_dims, da_comm, [=](P* out, int count) {
      const int m = std::min(count, n);
      for (int i = 0; i < m; ++i) out[i] = form_element<P, second_operand::number>(mine[i], s);
    });
  } else {
    return report_not_defined<P>(da_dims, da_comm);
  }
}
