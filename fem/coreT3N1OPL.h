// Three-node plate: the discrete Kirchhoff-Mindlin triangle (DKMT) of plate
// analysis (analysis type 2), dofs w, rx, ry per node.
//
// Rotations: linear nodal interpolation plus the quadratic edge functions
// P_0 = 4 L1 L2, P_1 = 4 L2 L3, P_2 = 4 L3 L1 along the edge tangents, whose
// amplitudes follow from the discrete shear constraint (corePlateEdges.h).
// Transverse shear: linear over the triangle, fixed at each corner by the
// tangential shear strains (-2/3 phi_k delta_k) of the two edges meeting
// there. Bending and shear are integrated with the three mid-edge points
// (weights 1/3, times the signed area), which are also the stress points;
// every node receives the mean of the values at the midpoints of its two
// edges.
//
// Initialize stores the signed area; everything else reads the coordinates
// afresh. Clockwise nodes make the stiffness negative semi-definite.
#pragma once

#include "fem/coreFiniteElement.h"

class coreT3N1OPL : public coreFiniteElement {
 public:
  void Initialize() override;
  bool SupportsAnalysisType(int32_t type) const override { return type == 2; }
  int32_t GetNodes(std::vector<int32_t>& out) const override;
  int32_t GetStiffness(std::vector<double>& k) const override;
  int32_t GetDofCount() const override { return 9; }
  int32_t GetStressPoints(std::vector<double>& xs, std::vector<double>& ys) const override;
  int32_t GetStressComponentCount() const override { return 5; }
  // Writes (Q_x, Q_y, M_x, M_y, M_xy) per mid-edge point to entries 0..14;
  // later entries keep their values (grown to 15 when shorter).
  void ComputeStresses(std::vector<double>& values) const override;
  // Writes the five components per node to entries 0..14 (grown to 15).
  void ComputeNodalValues(std::vector<double>& values) const override;
  void GetEdgeLoadVector(int32_t edge, double from, double to, std::vector<double>& loads,
                         std::vector<int32_t>& edgeNodes) const override;
  // Transverse intensities at nodes 0..2 in, nodal forces out (entries 0..2).
  void GetSurfaceLoadVector(std::vector<double>& loads) const override;
  coreElementCheck CheckData() const override;

 private:
  // Curvature and shear matrices at the mid-edge point k, with the bending
  // matrix and the shear rigidity of the current records.
  struct PointMatrices;
  void BuildPoints(PointMatrices& m) const;

  double signedArea = 0.0;  // A, positive for counter-clockwise nodes
};
