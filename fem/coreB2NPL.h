// Two-node grillage beam of plate analysis (analysis type 2): a straight
// member in the x-y plane with Euler-Bernoulli bending in its vertical plane
// (E I) and torsion about its axis (G J), dofs w, rx, ry at both ends.
//
// With c, s the direction cosines of the axis from node 0 to node 1, the
// local dofs per node are w, the bending rotation beta_s = c rx + s ry and the
// twist beta_n = -s rx + c ry (so the beam's slope dw/ds is -beta_s in the
// thin limit). Local stiffness, order (w0, bs0, bn0, w1, bs1, bn1):
//   bending: EI/L^3 [[12, -6L, -12, -6L], [-6L, 4L^2, 6L, 2L^2],
//                    [-12, 6L, 12, 6L], [-6L, 2L^2, 6L, 4L^2]] on (w, bs),
//   torsion: GJ/L [[1, -1], [-1, 1]] on (bn0, bn1),
// uncoupled, no shear deformation, no axial term. Global K = T K_l T^T with
// T = diag(1, R, 1, R), R = [[c, -s], [s, c]], u_l = T^T u.
//
// End forces (ComputeNodalValues): f = K_l u_l, per end the transverse force,
// the bending moment conjugate to beta_s and the torque conjugate to beta_n,
// all in the local axes at both ends. The load and stress-point operations
// do nothing.
#pragma once

#include "fem/coreFiniteElement.h"

class coreB2NPL : public coreFiniteElement {
 public:
  void Initialize() override;
  bool SupportsAnalysisType(int32_t type) const override { return type == 2; }
  int32_t GetNodes(std::vector<int32_t>& out) const override;
  int32_t GetStiffness(std::vector<double>& k) const override;
  int32_t GetDofCount() const override { return 6; }
  int32_t GetStressPoints(std::vector<double>&, std::vector<double>&) const override { return 0; }
  int32_t GetStressComponentCount() const override { return 3; }
  void ComputeStresses(std::vector<double>&) const override {}
  // In: the six end displacements. Out: the six end forces in entries 0..5;
  // every later entry is set to 0 (a shorter list is grown to 6).
  void ComputeNodalValues(std::vector<double>& values) const override;
  void GetEdgeLoadVector(int32_t, double, double, std::vector<double>&, std::vector<int32_t>&) const override {}
  void GetSurfaceLoadVector(std::vector<double>&) const override {}
  coreElementCheck CheckData() const override;

 private:
  void LocalStiffness(double kl[36]) const;

  double rotation[2][2] = {};  // (c, s; -s, c): global (rx, ry) to local (beta_s, beta_n)
  double length = 0.0;         // L
};
