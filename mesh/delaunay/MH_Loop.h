// Input loops of the regular-mesh driver: a closed contour (the outer contour
// or a hole), an open polyline (a two-node user segment), or a set of free
// nodes, each listing indices into the owning driver's node array in order.
//
// Before meshing, the driver straightens nearly straight runs of every loop
// and rounds its nodes to the run's quantum, finds a point inside every hole
// and points in the pockets of a contour that touches itself; each attempt
// turns the loops into constraint segments and hole points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "mesh/delaunay/MH_DriverRecords.h"

class GrowBitSet;
class MH_RegularMesh;

// Where a point lies against a closed loop (MH_Loop::ClassifyPoint).
enum class MH_PointClass : int16_t {
  Outside = 0,
  Inside = 1,
  OnBoundary = -1,
  AtNode = -2,  // within 1e-6 of a node
};

class MH_Loop {
 public:
  // Flag bits.
  static constexpr int16_t kHole = 1;        // a hole contour
  static constexpr int16_t kSegment = 2;     // an open polyline
  static constexpr int16_t kNodeSet = 4;     // free nodes, not joined
  static constexpr int16_t kHolePoints = 8;  // visits a node twice; pockets (a hole's pieces) get points

  explicit MH_Loop(MH_RegularMesh* owner = nullptr);

  // Node indices in loop order; a closed contour does not repeat its first node.
  std::vector<int32_t> nodes;

  void AddNode(int32_t index) { nodes.push_back(index); }
  void ClearNodes() { nodes.clear(); }
  uint32_t NodeCount() const { return uint32_t(nodes.size()); }

  // Not owned: whose node array the indices address.
  void SetOwner(MH_RegularMesh* owner) { owner_ = owner; }
  MH_RegularMesh* Owner() const { return owner_; }

  // 1 sets the flag, -1 clears it, any other value leaves it.
  void SetHoleFlag(int16_t v) { SetFlag(kHole, v); }
  void SetSegmentFlag(int16_t v) { SetFlag(kSegment, v); }
  void SetNodeSetFlag(int16_t v) { SetFlag(kNodeSet, v); }
  void SetHolePointsFlag(int16_t v) { SetFlag(kHolePoints, v); }
  bool IsHole() const { return flags_ & kHole; }
  bool IsSegment() const { return flags_ & kSegment; }
  bool IsNodeSet() const { return flags_ & kNodeSet; }
  bool HasHolePoints() const { return flags_ & kHolePoints; }
  int16_t Flags() const { return flags_; }

  // The owner's node at list position i (a reference: changes go to the
  // driver's node). Without an owner, for a position beyond the list or an
  // index beyond the owner's nodes: the loop's spare node, coordinates zeroed.
  MH_Node& NodeAt(uint32_t i);

  // Point inside a hole: kind 4 once found, kind 0 otherwise.
  MH_Node& HolePoint() { return holePoint_; }
  const MH_Node& HolePoint() const { return holePoint_; }
  // Points of a contour that touches itself, in its pockets (of a hole, in
  // its pieces; FindPocketHolePoints); null beyond the count.
  const MH_Node* HolePointAt(uint32_t i) const;
  uint32_t HolePointCount() const { return holePoints_.Count(); }
  // Calls f(MH_Node&) on the hole point and on every pocket point (the driver
  // maps them between its working frame and the caller's coordinates).
  template <class F>
  void ForEachHolePoint(F f) {
    f(holePoint_);
    for (uint32_t i = 0; i < holePoints_.Count(); ++i) f(holePoints_.At(i));
  }

  // Appends the constraint segments: consecutive pairs of an open polyline,
  // nothing for a node set, every edge of a contour including the closing one.
  void AddSegments(MH_SegmentArray& segments) const;
  // Puts index + 1 of every node into `set`, unless the loop is a node set.
  void MarkNodes(GrowBitSet& set) const;

  // Parity test along up to 628 directions. A point whose every test line
  // passes within 1e-12 (cross product) of a node, and every point of an
  // empty loop, classify as Outside.
  MH_PointClass ClassifyPoint(const MH_Node& p);

  // Finds a point inside a hole contour: probes at 0.1 edge length off each
  // edge's midpoint (left, then right), then the average of the nodes, then
  // midpoints of inside intervals on horizontal scan lines. A candidate counts
  // only when it also keeps a clearance of more than 1e-8 times the loop's
  // extent from every edge, so that rounding cannot put it on or across the
  // boundary (a probe of a long edge of a thin hole can land on the opposite
  // edge). true when the hole point has kind 4; false when no inside point
  // exists (the hole point is then cleared and the hole would carve nothing).
  bool FindHolePoint();
  // For a loop with flag 8, and only while its pocket list is empty: the
  // points that carve what the loop leaves out beside its hole point, each
  // with the same clearance as a hole point. The loop falls into circuits
  // at the nodes it visits again (Circuits); each circuit's room (inside it,
  // inside no smaller circuit) gets a point when it is out of the region:
  // for an outer contour a room outside it by parity, a pocket (walked
  // either way round); for a hole a room inside it, one piece of the hole.
  // So a point never lies in the unbounded outside (which carving reaches
  // from the hull) nor at a pinch node, and a piece hanging out of an outer
  // contour, however it was drawn, gets none. A room too thin for the
  // probes gets none (left meshed, the coverage check refuses the mesh).
  void FindPocketHolePoints();
  // The simple closed circuits of a contour that visits nodes again, as node
  // indices: walking the positions, a node met again closes the circuit of
  // the nodes since its earlier visit; what remains at the end (through the
  // loop's start) is the last circuit. Circuits of fewer than three nodes
  // (a spike out and back) enclose nothing and are left out.
  std::vector<std::vector<int32_t>> Circuits() const;
  // Twice the area inside the closed loop by parity (what the mesh covers):
  // for a loop that visits no node twice, the magnitude of its signed area;
  // otherwise each circuit's area, added where the room just inside it is
  // inside the loop (a piece of the region, however it was drawn) and taken
  // away where it is outside (a pocket). false, with the area unknown, when
  // the probes find no room inside some circuit of area.
  bool ParityTwiceArea(double& twice);
  // Rounds the nodes to q (setting flag 8 when a node repeats, node sets
  // excepted), then moves the inner nodes of every run of three or more
  // nodes that lie within StraightenTolerance(q) of one line exactly onto
  // it (a node keeps its coordinate along the line's dominant axis). So
  // division points of a straight model edge, off their line only by
  // rounding, end on it, while a node off the line by more than rounding (a
  // corner, however flat or short its legs) never moves: the enclosed area
  // changes by at most the tolerance times the loop's length. Runs progress
  // away from their start node and never cross a closed loop's start (the
  // walk begins at a corner); open polylines keep their two ends; node sets
  // are only rounded. No rounding when q is not above
  // 2.2250738585072014e-298 (1e10 times the smallest normal double).
  void Straighten(double q);
  // The largest move of Straighten: twice q, or 64 units in the last place
  // of the loop's largest coordinate when that is more.
  double StraightenTolerance(double q);

 private:
  void SetFlag(int16_t bit, int16_t v) {
    if (v == 1) flags_ = int16_t(flags_ | bit);
    else if (v == -1) flags_ = int16_t(flags_ & ~bit);
  }
  // The first candidate that `accept` takes: the probes at 0.1 edge length
  // off each edge's midpoint (left, then right), the average of the nodes,
  // then midpoints of inside intervals on horizontal scan lines.
  bool FindPoint(const std::function<bool(const MH_Node&)>& accept, MH_Node& found);
  // ClassifyPoint(p) is `wanted` and p keeps the clearance from every edge.
  bool Accepts(const MH_Node& p, MH_PointClass wanted);
  // Smallest distance from p to an edge of the closed loop.
  double Clearance(const MH_Node& p);
  // Twice the signed area of the closed loop, about its first node.
  double TwiceArea();
  // The circuits as loops of this owner, and the magnitudes of their twice
  // areas.
  std::vector<MH_Loop> CircuitLoops(std::vector<double>& areas) const;
  // A point in the room of circuit k (inside it, inside no smaller circuit)
  // that `accept` takes, by FindPoint over the circuit.
  bool PointInCircuit(std::vector<MH_Loop>& pieces, const std::vector<double>& areas, size_t k,
                      const std::function<bool(const MH_Node&)>& accept, MH_Node& found);

  int16_t flags_ = 0;
  MH_RegularMesh* owner_ = nullptr;
  MH_Node spare_;
  MH_Node holePoint_;
  MH_NodeArray holePoints_;
};
