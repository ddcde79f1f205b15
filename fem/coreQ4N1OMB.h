// Four-node membrane: the bilinear isoparametric quadrilateral of plane
// stress (analysis type 0) and plane strain (type 1), dofs ux, uy per node.
//
// K = sum over the 2 x 2 Gauss points of B^T D B |det J| t (weights 1), with B
// the strain-displacement matrix of the bilinear shape functions at the
// point. The stress points are the Gauss points in the order (-g, -g),
// (-g, g), (g, -g), (g, g); nodal values are the bilinear extrapolation of the
// four Gauss-point values to the corners (the nearest point weighs
// 1 + sqrt(3)/2, the two adjacent ones -1/2, the farthest 1 - sqrt(3)/2).
//
// Nothing is cached: every call reads the node coordinates afresh. The
// stiffness uses |det J|, so clockwise nodes still give a positive stiffness;
// the surface loads use the signed determinant.
#pragma once

#include "fem/coreFiniteElement.h"

class coreQ4N1OMB : public coreFiniteElement {
 public:
  void Initialize() override {}
  bool SupportsAnalysisType(int32_t type) const override { return type == 0 || type == 1; }
  int32_t GetNodes(std::vector<int32_t>& out) const override;
  int32_t GetStiffness(std::vector<double>& k) const override;
  int32_t GetDofCount() const override { return 8; }
  int32_t GetStressPoints(std::vector<double>& xs, std::vector<double>& ys) const override;
  int32_t GetStressComponentCount() const override { return 3; }
  // Leaves exactly 12 entries: (sigma_x, sigma_y, tau_xy) per stress point.
  void ComputeStresses(std::vector<double>& values) const override;
  // Leaves exactly 12 entries: (sigma_x, sigma_y, tau_xy) per node.
  void ComputeNodalValues(std::vector<double>& values) const override;
  void GetEdgeLoadVector(int32_t edge, double from, double to, std::vector<double>& loads,
                         std::vector<int32_t>& edgeNodes) const override;
  // Reads entries 0..5, writes 0..7 (grown to 8).
  void GetSurfaceLoadVector(std::vector<double>& loads) const override;
  coreElementCheck CheckData() const override;
};
