// Three-node membrane: the constant-strain triangle of plane stress (analysis
// type 0) and plane strain (type 1), dofs ux, uy per node.
//
// With the doubled signed area 2A = x1 y2 + x2 y0 + x0 y1 - x0 y2 - x2 y1 - x1 y0
// and b_i, c_i the derivatives of the linear shape functions along x and y
// (b0 = (y1 - y2)/2A, c0 = (x2 - x1)/2A, cyclic), the strains
// (eps_x, eps_y, gamma_xy) = B u are constant with B rows
// (b0 0 b1 0 b2 0), (0 c0 0 c1 0 c2), (c0 b0 c1 b1 c2 b2), and
// K = B^T D B A t. One stress point: the centroid; every node receives the
// element's constant stress.
//
// Initialize stores 2A and B; GetStiffness, ComputeStresses,
// ComputeNodalValues and the surface load use them without reading
// coordinates again. Clockwise nodes make A negative, the stiffness negative
// semi-definite and the surface loads change sign.
#pragma once

#include "fem/coreFiniteElement.h"

class coreT3N1OMB : public coreFiniteElement {
 public:
  void Initialize() override;
  bool SupportsAnalysisType(int32_t type) const override { return type == 0 || type == 1; }
  int32_t GetNodes(std::vector<int32_t>& out) const override;
  int32_t GetStiffness(std::vector<double>& k) const override;
  int32_t GetDofCount() const override { return 6; }
  int32_t GetStressPoints(std::vector<double>& xs, std::vector<double>& ys) const override;
  int32_t GetStressComponentCount() const override { return 3; }
  // Writes sigma_x, sigma_y, tau_xy to entries 0..2; later entries keep their
  // values (the list is grown to 6 entries when shorter).
  void ComputeStresses(std::vector<double>& values) const override;
  // Entries 0..2, 3..5 and 6..8 all receive the element stress (grown to 9).
  void ComputeNodalValues(std::vector<double>& values) const override;
  void GetEdgeLoadVector(int32_t edge, double from, double to, std::vector<double>& loads,
                         std::vector<int32_t>& edgeNodes) const override;
  void GetSurfaceLoadVector(std::vector<double>& loads) const override;
  coreElementCheck CheckData() const override;

 private:
  double doubleArea = 0.0;         // 2A, positive for counter-clockwise nodes
  double strainMatrix[3][6] = {};  // B
};
