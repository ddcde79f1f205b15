// Four-node plate: the discrete Kirchhoff-Mindlin quadrilateral (DKMQ) of
// plate analysis (analysis type 2), dofs w, rx, ry per node.
//
// Rotations: bilinear nodal interpolation plus one quadratic edge function per
// edge (P_0 = (1 - xi^2)(1 - eta)/2, P_1 = (1 + xi)(1 - eta^2)/2,
// P_2 = (1 - xi^2)(1 + eta)/2, P_3 = (1 - xi)(1 - eta^2)/2) along the edge
// tangent, with amplitudes from the discrete shear constraint
// (corePlateEdges.h). Transverse shear: the assumed natural strains
//   gamma_xi  = -(1 - eta) L0 phi0 delta0 / 6 + (1 + eta) L2 phi2 delta2 / 6,
//   gamma_eta = -(1 + xi)  L1 phi1 delta1 / 6 + (1 - xi)  L3 phi3 delta3 / 6,
// turned to x, y with the inverse Jacobian. Bending and shear use the full
// 2 x 2 Gauss rule with |det J|; the Gauss points are the stress points, and a
// node receives the mean of the Gauss-point values weighted by its own shape
// function (not an extrapolation).
//
// Nothing is cached: every call reads the node coordinates afresh.
#pragma once

#include "fem/coreFiniteElement.h"

class coreQ4N1OPL : public coreFiniteElement {
 public:
  void Initialize() override {}
  bool SupportsAnalysisType(int32_t type) const override { return type == 2; }
  int32_t GetNodes(std::vector<int32_t>& out) const override;
  int32_t GetStiffness(std::vector<double>& k) const override;
  int32_t GetDofCount() const override { return 12; }
  int32_t GetStressPoints(std::vector<double>& xs, std::vector<double>& ys) const override;
  int32_t GetStressComponentCount() const override { return 5; }
  // Writes (Q_x, Q_y, M_x, M_y, M_xy) per Gauss point to entries 0..19; later
  // entries keep their values (grown to 20 when shorter).
  void ComputeStresses(std::vector<double>& values) const override;
  // Leaves exactly 20 entries: the five components per node.
  void ComputeNodalValues(std::vector<double>& values) const override;
  void GetEdgeLoadVector(int32_t edge, double from, double to, std::vector<double>& loads,
                         std::vector<int32_t>& edgeNodes) const override;
  // Transverse intensities at nodes 0..2 in, nodal forces of nodes 0..3 out.
  void GetSurfaceLoadVector(std::vector<double>& loads) const override;
  coreElementCheck CheckData() const override;

 private:
  struct PointMatrices;
  void BuildPoints(PointMatrices& m) const;
};
