// Common interface of the finite elements of the analysis.
//
// Conventions shared by every element:
// - Dofs per node: membranes (analysis types 0 and 1) have ux, uy; plates
//   (type 2) and the grillage beam have w, rx, ry, where w is the displacement
//   along z and a point at height z above the mid-surface moves z rx along x
//   and z ry along y. Hence gamma_xz = dw/dx + rx, gamma_yz = dw/dy + ry,
//   kappa_x = d(rx)/dx, kappa_y = d(ry)/dy, kappa_xy = d(rx)/dy + d(ry)/dx.
//   A rigid plate motion is w = w0 + ty x - tx y with rx = -ty, ry = tx.
// - Element vectors are node-major (entry j*d + i is dof i of node j), in
//   global axes. Matrices are dense n x n, row by row, symmetric.
// - Surface element nodes run counter-clockwise. Edge k runs from local node
//   k to local node (k + 1) mod n.
// - Geometry (areas, Jacobians, strain matrices, edge lengths, load
//   integrals) is worked out from coordinates relative to the element's first
//   node (ReadLocalCoordinates), so an element far from the global origin
//   gives the matrices it gives at the origin; only stress points are
//   answered in global coordinates.
// - Result components: membranes sigma_x, sigma_y, tau_xy (force / length^2);
//   plates Q_x, Q_y, M_x, M_y, M_xy (per unit length); beam: per end node the
//   transverse force, bending moment and torque in the beam's local axes.
//
// Lifecycle: the owner sets the node list, the owner pointer, the material
// and the properties, then calls Initialize once. Material and properties may
// be replaced afterwards; every later call reads the records current at that
// time. CheckData tells whether the records and the geometry give a finite
// stiffness, positive definite apart from the rigid-body motions; the owner
// calls it for every element once the final records are set and before
// factorising, and fails the analysis as a singular or ill-conditioned system
// (coreFemException 100) when it answers anything but coreElementCheck::ok.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class coreElementOwner;
class coreMaterial;
class coreProperties;

// Outcome of coreFiniteElement::CheckData: the first problem found.
enum class coreElementCheck : int32_t {
  ok = 0,
  missingRecord = 1,            // owner, material or properties not set
  unsupportedAnalysisType = 2,  // the owner's analysis type has no meaning for this element
  badYoungsModulus = 3,         // E not finite or not positive
  badPoissonRatio = 4,          // nu not finite or outside the range of a definite elasticity matrix
  badShearModulus = 5,          // beam G not finite or not positive
  badThickness = 6,             // t not finite or not positive
  badBendingInertia = 7,        // beam I not finite or not positive
  badTorsionConstant = 8,       // beam J not finite or not positive
  degenerateGeometry = 9,       // non-finite coordinates, coincident nodes, zero area or Jacobian,
                                // a clockwise triangle, a folded quadrilateral
};

class coreFiniteElement {
 public:
  coreFiniteElement() = default;
  coreFiniteElement(const coreFiniteElement&) = delete;
  coreFiniteElement& operator=(const coreFiniteElement&) = delete;

  // Setters; each takes effect at once. Pointers are stored, not owned.
  void SetNodes(const std::vector<int32_t>& ids) { nodes = ids; }
  void SetMaterial(coreMaterial* m) { material = m; }
  void SetProperties(coreProperties* p) { properties = p; }
  void SetFactory(coreElementOwner* f) { factory = f; }

  // Works out the element's geometric data from the node coordinates.
  virtual void Initialize() = 0;

  // True when the element belongs to analysis type `type`.
  virtual bool SupportsAnalysisType(int32_t type) const = 0;

  // Copies the node ids into `out`; returns the node count.
  virtual int32_t GetNodes(std::vector<int32_t>& out) const = 0;

  // Resizes `k` to n*n and fills the element stiffness row by row; returns n.
  virtual int32_t GetStiffness(std::vector<double>& k) const = 0;

  virtual int32_t GetDofCount() const = 0;

  // Resizes both lists to the stress-point count and stores their global
  // coordinates; returns the count. The beam returns 0 and leaves both lists.
  virtual int32_t GetStressPoints(std::vector<double>& xs, std::vector<double>& ys) const = 0;

  // Result components per stress point and per node.
  virtual int32_t GetStressComponentCount() const = 0;

  // In: the list starts with the element displacement vector. Out: it starts
  // with the components at every stress point, point by point. A list shorter
  // than the element needs is grown (missing displacements count as 0).
  virtual void ComputeStresses(std::vector<double>& values) const = 0;

  // As ComputeStresses, but the results are given at the nodes, node by node
  // in the order of the node list.
  virtual void ComputeNodalValues(std::vector<double>& values) const = 0;

  // Equivalent nodal loads of a line load varying linearly along edge `edge`.
  // On entry loads[i] and loads[d + i] hold component i at the edge's start
  // and end node (d dofs per node); the stretch from `from` to `to` (fractions
  // of the edge length from its start node) is loaded. On return loads[i] and
  // loads[d + i] hold the nodal loads of the start and end node, and
  // `edgeNodes` their global ids. For an edge outside 0 .. n-1, `edgeNodes` is
  // emptied and the 2d load entries are zeroed. The beam does nothing.
  virtual void GetEdgeLoadVector(int32_t edge, double from, double to, std::vector<double>& loads,
                                 std::vector<int32_t>& edgeNodes) const = 0;

  // Equivalent nodal loads of a surface load varying linearly over the
  // element, given by its intensities at local nodes 0, 1 and 2 (membranes:
  // loads[2i], loads[2i + 1] are the x and y intensities at node i; plates:
  // loads[i] is the transverse intensity). On return the same layout holds
  // the nodal forces of every node. The beam does nothing.
  virtual void GetSurfaceLoadVector(std::vector<double>& loads) const = 0;

  virtual ~coreFiniteElement() = default;

  // Checks the material and property values this element reads, against the
  // owner's current analysis type, and its geometry. Cheap; reads the node
  // coordinates afresh.
  virtual coreElementCheck CheckData() const = 0;

 protected:
  // Coordinates of the first `count` nodes relative to the element's first
  // node, its local origin, so that every quantity worked out from them
  // (areas, Jacobians, derivatives, edge lengths, load integrals) keeps its
  // digits however far from the global origin the element lies: the
  // difference of two nearby doubles is exact, while products of large
  // global coordinates cancel. `originX`, `originY`, when given, receive the
  // first node's global coordinates (stress points are answered globally).
  // A node the list does not hold, or an unset owner, gives NaN coordinates.
  void ReadLocalCoordinates(int32_t count, double* x, double* y, double* originX = nullptr,
                            double* originY = nullptr) const;

  // Checks that the first `count` coordinates are finite and that no two
  // nodes of the element coincide.
  static bool CoordinatesUsable(int32_t count, const double* x, const double* y);

  // Usable triangle: coordinates usable and the signed area positive against
  // the squared longest edge (relative 1e-12): the nodes neither collinear nor
  // clockwise (a clockwise triangle weighs by a negative area, so its
  // stiffness is negative semi-definite).
  static bool TriangleUsable(const double* x, const double* y);

  // Usable quadrilateral: coordinates usable and the Jacobian determinants at
  // the 2 x 2 Gauss points not vanishing against the squared element size and
  // all of one sign. Mixed signs mean a folded (bow-tie or re-entrant) map,
  // whose stiffness is finite but meaningless. Clockwise quadrilaterals are
  // accepted: the stiffness weighs by the absolute determinant.
  static bool QuadUsable(const double* x, const double* y);

  // Edge load of a surface element with `count` nodes and `d` dofs per node
  // (see GetEdgeLoadVector).
  void SurfaceEdgeLoad(int32_t count, int32_t d, int32_t edge, double from, double to,
                       std::vector<double>& loads, std::vector<int32_t>& edgeNodes) const;

  // Grows `v` to at least `n` entries, new entries 0.
  static void GrowList(std::vector<double>& v, std::size_t n);

  std::vector<int32_t> nodes;             // global node ids in element order
  coreMaterial* material = nullptr;       // not owned
  coreProperties* properties = nullptr;   // not owned
  coreElementOwner* factory = nullptr;    // not owned
};
