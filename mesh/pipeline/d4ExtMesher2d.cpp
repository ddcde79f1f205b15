/*
 * Answers the provider's lookups from the outer contour, the selected hole ring and the refinement
 * list; the selection set by SelectContour decides which contour GetContourPiece copies.
 */
#include "mesh/pipeline/d4ExtMesher2d.h"

const std::int32_t* d4ExtMesher2d::GetElementNodes(std::int32_t element) {
  const std::int32_t* nodes = outer.GetElementNodes(element);
  // The outer contour's array holds the node numbers from its second entry, so the result's index
  // 0 is the first node.
  return nodes != nullptr ? nodes + 1 : nullptr;
}

ModContour* d4ExtMesher2d::GetContourPiece(std::int32_t /*piece*/, ModContourInfo* /*info*/) {
  ModContour* source = nullptr;
  if (selectedContour == 1) {
    source = &outer;
  } else if (selectedContour >= 2 && static_cast<std::size_t>(selectedContour - 2) < innerContours.size()) {
    source = innerContours[static_cast<std::size_t>(selectedContour - 2)];
  }
  if (source == nullptr) return nullptr;
  std::unique_ptr<Mod> copy = source->Clone(0);
  // Ownership of the clone passes to the caller.
  return static_cast<ModContour*>(copy.release());
}

std::int16_t d4ExtMesher2d::GetNode(std::int32_t node, Point3D* p) {
  return static_cast<std::int16_t>(outer.GetNodeCoords(node, p));
}

std::int16_t d4ExtMesher2d::GetElementNodeCount(std::int32_t element) {
  return static_cast<std::int16_t>(outer.GetElementNodeCount(element));
}

std::int32_t d4ExtMesher2d::SelectContour(std::int32_t contour) {
  selectedContour = contour;
  return 1;
}

std::int32_t d4ExtMesher2d::SelectContourUserItems(std::int32_t contour) {
  selectedContour = contour;
  return 0;
}

std::int32_t d4ExtMesher2d::IsRefinementNode(std::int32_t node) {
  // Negative numbers and numbers past the flags answer 0.
  return node >= 0 && static_cast<std::size_t>(node) < refinementFlags.size() && refinementFlags[node] ? 1 : 0;
}

RefinementRecord d4ExtMesher2d::GetRefinementRecord(std::int32_t node) {
  RefinementRecord r;
  // The loop does not stop at a match, so the last entry for the node wins; with none the record
  // keeps its defaults.
  for (const Refinement& e : refinements)
    if (e.node == node) {
      r.size = e.payload[4];
      r.second = e.payload[2];
      r.third = e.payload[3];
    }
  return r;
}
