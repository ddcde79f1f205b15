// The structure provider behind the mesher facade: it answers the meshing
// steps from the points, rings, segments and point sizes the facade was
// given. Its outer contour holds every point the facade added (its nodes),
// the outer ring (its input nodes) and the boundary segments (two-node
// elements), and then receives the nodes and elements the engines create.
// Node, element and contour numbers count from 1: contour 1 is the outer
// contour, contour k >= 2 the (k - 1)-th hole ring.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "mesh/engines/ExtStructureInterface.h"
#include "modeller/kernel/ModContour.h"

class d4ExtMesher2d : public ExtStructureInterface {
 public:
  d4ExtMesher2d() = default;
  // Destroys its members; the inner contours belong to the facade, which
  // deletes them first.
  ~d4ExtMesher2d() override = default;

  // The outer contour's node numbers of element i (its GetElementNodes array
  // from the second entry on); null for no such element.
  const std::int32_t* GetElementNodes(std::int32_t element) override;
  // A new full copy of the selected contour (ModContour::Clone(0)), owned by
  // the caller; null when the selection names no contour (also before any
  // selection). Both arguments are ignored.
  ModContour* GetContourPiece(std::int32_t piece, ModContourInfo* info) override;
  // The outer contour's node coordinates (local); 0 found, 1 out of range.
  std::int16_t GetNode(std::int32_t node, Point3D* p) override;
  std::int16_t GetElementNodeCount(std::int32_t element) override;
  std::int32_t IsNodeUsable(std::int32_t) override { return 1; }
  std::int32_t IsElementUsable(std::int32_t) override { return 1; }
  std::int32_t IsContourUsable(std::int32_t) override { return 1; }
  std::int32_t GetNodeCount() override { return outer.GetNodeCount(); }
  std::int32_t GetElementCount() override { return outer.GetElementCount(); }
  // The hole rings plus the outer contour.
  std::int32_t GetContourCount() override { return static_cast<std::int32_t>(innerPointLists.size()) + 1; }
  // Store the selection; 1 piece, and 0 user items.
  std::int32_t SelectContour(std::int32_t contour) override;
  std::int32_t SelectContourUserItems(std::int32_t contour) override;
  // The outer contour's AddNode with that mode.
  std::int32_t AddNode(const Point3D& p, std::int16_t mode) override { return outer.AddNode(p, mode); }
  std::int32_t GetContourCode(std::int32_t) override { return 0; }
  std::int16_t IsOuterContour(std::int32_t contour) override { return contour == 1 ? 1 : 0; }
  std::int32_t GetContourFlagA(std::int32_t) override { return 0; }
  std::int32_t GetContourFlagB(std::int32_t) override { return 1; }
  std::int32_t GetRefinementPointCount() override { return static_cast<std::int32_t>(refinements.size()); }
  // The node's refinement flag; 0 beyond the flags.
  std::int32_t IsRefinementNode(std::int32_t node) override;
  // {1.0, 1.0, 2.0, 0}, with size, second and third value of the last
  // refinement entry of that node.
  RefinementRecord GetRefinementRecord(std::int32_t node) override;

  // Appends to lists, per segment in order, the mesh nodes (0-based, by the
  // coordinates x and y) lying on it, sorted from its first point to its
  // second, each once. A node lies on a segment when it is within e of the
  // segment's line and inside the segment's box widened by e, with e a
  // millionth of the larger extent of the nodes. The search walks the segment
  // in sub-steps over a bucket grid of the nodes, so collinear node sets and
  // long segments are searched in bounded steps.
  // With the mesh's elements (0-based node lists) given, a segment's nodes
  // are the chain of element edges from its first point to its second
  // through those nodes, at each step the one nearest the segment's line: at
  // a sharp corner the nodes of the other side that lie within e of the
  // line near the corner are then not taken for the segment's. Where no such
  // chain reaches the second point, the list is as without elements.
  void MatchSegmentsToMeshNodes(const std::vector<double>& x, const std::vector<double>& y,
                                std::vector<std::vector<int>>& lists,
                                const std::vector<std::vector<int>>* elements = nullptr) const;

  // A refinement entry: the node number (point index + 1) and the payload
  // {x, y, second value, third value, size}.
  struct Refinement {
    std::int32_t node = 0;
    std::array<double, 5> payload{};
  };

  ModContour outer;
  std::vector<ModContour*> innerContours;  // one per hole ring; not owned here
  std::vector<std::vector<std::int32_t>> innerPointLists;  // the hole rings as point indices
  std::vector<Refinement> refinements;
  std::vector<bool> refinementFlags;  // by node number
  std::vector<std::pair<std::int32_t, std::int32_t>> segments;  // 0-based point pairs, in the order added
  std::int32_t selectedContour = 0;  // 1 outer, k >= 2 hole k - 1; 0 none yet
};
