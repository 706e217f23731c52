/*
 * Gives the shared walk a view of one VQ_DISTRIBUTION2D: its domains and order parameters by axis,
 * whether an integral chain is held, and the elements and lines of its derivative and integral
 * arrays by number. It holds only a reference to the distribution, so it must not outlive it.
 */
#pragma once
// The two-dimensional distribution as its walk sees it: shared by the
// file that walks and the files that compile its rows, one axis each.
#include "vq_distribution2d.h"
#include "vq_walk_2d.h"

namespace brantel::internal {

class BRANTEL_INTERNAL Subject2D final : public walk::Subject {
 public:
  explicit Subject2D(VQ_DISTRIBUTION2D& d) : m_D(d) {}
  // Axis 0 is x; any other axis, not only 1, is y.
  VQ_DOMAIN& Domain(int axis) override { return axis == 0 ? *m_D.XDOMAIN : *m_D.YDOMAIN; }
  VQ_INTEGERPARAMETER& UsedOrderParameter(int axis) override {
    return axis == 0 ? m_D.HIGHESTORDERXDERIVATIVEUSED : m_D.HIGHESTORDERYDERIVATIVEUSED;
  }
  VQ_INTEGERPARAMETER& HighestOrderParameter(int axis) override {
    return axis == 0 ? m_D.HIGHESTORDERXDERIVATIVE : m_D.HIGHESTORDERYDERIVATIVE;
  }
  bool Has(int chain) override { return Held(walk::kChains2D[chain], (*m_D.INTEGRALS).v()) != 0; }
  VQ_VarParam& Element(int array, const int* index) override {
    return static_cast<VQ_VarParam&>(*m_Arrays.At(array, m_D.VALUE).Find(index[0], index[1]));
  }
  static constexpr int kAxes = 2;
  template <int Axis>
  BRANTEL_HOT_INLINE VQ_VarParam& ElementAlong(int array, int node, const int* cross) {
    return static_cast<VQ_VarParam&>(
        *m_Arrays.At(array, m_D.VALUE).Find(Axis == 0 ? node : cross[0], Axis == 1 ? node : cross[1]));
  }
  template <int Axis>
  BRANTEL_HOT_INLINE VQ_HeldLine LineAlong(int array, const int* cross) const {
    // When Entered returns null for the array number, the result is an empty VQ_HeldLine rather
    // than a lookup.
    const VQ_BASE_II* base = m_Arrays.Entered(array);
    return base == nullptr ? VQ_HeldLine{} : base->LineAlong<Axis>(cross[0], cross[1]);
  }

 private:
  VQ_DISTRIBUTION2D& m_D;
  // Maps array numbers to arrays and is sized kIdxdy2D+1. VALUE is not in the table; At is given
  // it as a separate argument.
  walk::ArraysByNumber<VQ_BASE_II, walk::kIdxdy2D + 1> m_Arrays{
      {walk::kDdx2D, &m_D.DDX},     {walk::kDdy2D, &m_D.DDY},
      {walk::kD2dx22D, &m_D.D2DX2}, {walk::kD2dy22D, &m_D.D2DY2},
      {walk::kIdx2D, &m_D.IDX},     {walk::kIdy2D, &m_D.IDY},
      {walk::kIdxdy2D, &m_D.IDXDY}};
};

}  // namespace brantel::internal

// The rows along each axis: vq_rows_2d_*.cpp.
BRANTEL_ROWS_COMPILED_APART(brantel::internal::Subject2D, 0);
BRANTEL_ROWS_COMPILED_APART(brantel::internal::Subject2D, 1);
