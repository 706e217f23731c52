/*
 * Adapts a VQ_DISTRIBUTION3D to the walk::Subject interface so the shared walk can count and emit
 * its rows. Axis 0, 1 and 2 select the X, Y and Z domains and their order parameters, and walk
 * array numbers select the thirteen derivative and integral arrays. Element finds a node by a full
 * (x,y,z) index, while ElementAlong and LineAlong fix two coordinates from cross and move along
 * one axis. The subject holds only a reference, so the distribution must outlive it.
 */
#pragma once
// The three-dimensional distribution as its walk sees it: shared by the
// file that walks and the files that compile its rows, one axis each.
#include "vq_distribution3d.h"
#include "vq_walk_3d.h"

namespace brantel::internal {

class BRANTEL_INTERNAL Subject3D final : public walk::Subject {
 public:
  explicit Subject3D(VQ_DISTRIBUTION3D& d) : m_D(d) {}
  // Any axis other than 0 or 1 falls to ZDOMAIN, and the two parameter lookups below do the same.
  VQ_DOMAIN& Domain(int axis) override { return axis == 0 ? *m_D.XDOMAIN : axis == 1 ? *m_D.YDOMAIN : *m_D.ZDOMAIN; }
  VQ_INTEGERPARAMETER& UsedOrderParameter(int axis) override {
    return axis == 0   ? m_D.HIGHESTORDERXDERIVATIVEUSED
           : axis == 1 ? m_D.HIGHESTORDERYDERIVATIVEUSED
                       : m_D.HIGHESTORDERZDERIVATIVEUSED;
  }
  VQ_INTEGERPARAMETER& HighestOrderParameter(int axis) override {
    return axis == 0 ? m_D.HIGHESTORDERXDERIVATIVE : axis == 1 ? m_D.HIGHESTORDERYDERIVATIVE : m_D.HIGHESTORDERZDERIVATIVE;
  }
  bool Has(int chain) override { return Held(walk::kChains3D[chain], (*m_D.INTEGRALS).v()) != 0; }
  VQ_VarParam& Element(int array, const int* index) override {
    return static_cast<VQ_VarParam&>(*m_Arrays.At(array, m_D.VALUE).Find(index[0], index[1], index[2]));
  }
  static constexpr int kAxes = 3;
  template <int Axis>
  BRANTEL_HOT_INLINE VQ_VarParam& ElementAlong(int array, int node, const int* cross) {
    return static_cast<VQ_VarParam&>(*m_Arrays.At(array, m_D.VALUE)
                                         .Find(Axis == 0 ? node : cross[0], Axis == 1 ? node : cross[1],
                                               Axis == 2 ? node : cross[2]));
  }
  template <int Axis>
  BRANTEL_HOT_INLINE VQ_HeldLine LineAlong(int array, const int* cross) const {
    const VQ_BASE_III* base = m_Arrays.Entered(array);
    // An array that was not entered gives an empty line rather than a null dereference.
    return base == nullptr ? VQ_HeldLine{} : base->LineAlong<Axis>(cross[0], cross[1], cross[2]);
  }

 private:
  VQ_DISTRIBUTION3D& m_D;
  // The size is the highest array number plus one, so kIdxdydz3D itself indexes in range.
  walk::ArraysByNumber<VQ_BASE_III, walk::kIdxdydz3D + 1> m_Arrays{
      {walk::kDdx3D, &m_D.DDX},         {walk::kDdy3D, &m_D.DDY},
      {walk::kDdz3D, &m_D.DDZ},         {walk::kD2dx23D, &m_D.D2DX2},
      {walk::kD2dy23D, &m_D.D2DY2},     {walk::kD2dz23D, &m_D.D2DZ2},
      {walk::kIdx3D, &m_D.IDX},         {walk::kIdy3D, &m_D.IDY},
      {walk::kIdz3D, &m_D.IDZ},         {walk::kIdxdy3D, &m_D.IDXDY},
      {walk::kIdxdz3D, &m_D.IDXDZ},     {walk::kIdydz3D, &m_D.IDYDZ},
      {walk::kIdxdydz3D, &m_D.IDXDYDZ}};
};

}  // namespace brantel::internal

// The rows along each axis: vq_rows_3d_*.cpp.
BRANTEL_ROWS_COMPILED_APART(brantel::internal::Subject3D, 0);
BRANTEL_ROWS_COMPILED_APART(brantel::internal::Subject3D, 1);
BRANTEL_ROWS_COMPILED_APART(brantel::internal::Subject3D, 2);
