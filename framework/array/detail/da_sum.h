// Element-wise sums of da<T>; included by da.h. Each rank works on its own slabs only.
#include "framework/array/element_sum.h"
#include "framework/report.h"

namespace fentra_sum {

template <class P>
da<P> make_result_like(const std::vector<int>& dims, MPI_Comm comm) {
  da<P> result;
  result.da_create(dims, comm, 0);
  return result;
}

template <class P>
void set_local_zero(da<P>& result) {
  const int n = result.da_local_count();
  for (int i = 0; i < n; ++i) result.da_data[i] = P{};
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
void report_not_defined(da<P>& result) {
  set_local_zero(result);
  fentra_report("SUM NOT DEFINED FOR THESE TWO TYPES; Nothing done");
  fentra_report("If you typed z=x+y what you got is z=0");
}

}  // namespace fentra_sum

template <class T>
template <class U>
da<typename promote_trait<T, U>::T_promote> da<T>::operator+(const da<U>& v) const {
  using P = typename promote_trait<T, U>::T_promote;
  using namespace fentra_sum;
  da<P> result = make_result_like<P>(da_dims, da_comm);
  if constexpr (array_sum_defined<T, U>) {
    if (da_dims == v.da_get_dimensions()) {
      // Equal dimensions over the same ranks in the same order split both operands alike,
      // so the loop reads and writes plain local memory. The count test also turns away a
      // placeholder that carries dimensions but holds no elements.
      const int n = da_local_count();
      if (!same_rank_order(da_comm, v.da_comm) || v.da_local_count() != n) {
        set_local_zero(result);
        fentra_report("Error: you are trying to add two da distributed differently!");
        return result;
      }
      const U* other = v.da_data;
      P* out = result.da_data;
      for (int i = 0; i < n; ++i) out[i] = form_element<P, second_operand::array>(da_data[i], other[i]);
    } else {
      set_local_zero(result);
      fentra_report("Error: you are trying to add two da with different dimensions!");
    }
  } else {
    report_not_defined(result);
  }
  return result;
}

template <class T>
template <class U>
da<typename promote_trait<T, U>::T_promote> da<T>::operator+(U s) const {
  using P = typename promote_trait<T, U>::T_promote;
  using namespace fentra_sum;
  da<P> result = make_result_like<P>(da_dims, da_comm);
  if constexpr (number_sum_defined<T, U>) {
    const int n = da_local_count();
    P* out = result.da_data;
    for (int i = 0; i < n; ++i) out[i] = form_element<P, second_operand::number>(da_data[i], s);
  } else {
    report_not_defined(result);
  }
  return result;
}
