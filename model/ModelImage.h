// A copy of the model's records (the members of its archive record) and the
// consistency rules every model must keep: the archive reads into an image
// and checks it before the records replace the model's, and
// ZarpModel2D::CheckRecords checks the live model through an image.
#pragma once

#include <cstdint>
#include <map>

#include "model/ModelRecords.h"

struct ModelImage {
  std::map<int32_t, ModelNode> nodes;
  std::map<int32_t, ModelEdge> edges;
  std::map<int32_t, ModelContour> contours;
  std::map<int32_t, ModelContour> holes;
  std::map<CString, LoadCase> loadCases;
  std::map<int32_t, NodeSupport> nodeSupports;
  std::map<int32_t, EdgeSupport> edgeSupports;
  std::map<int32_t, NodeLoad> nodeLoads;
  std::map<int32_t, EdgeLoad> edgeLoads;
  std::map<int32_t, ContourLoad> contourLoads;
  ContourMaterial defaultMaterial;
  double defaultThickness = 1.0;
  std::map<int32_t, double> nodeMeshSizes;
  std::map<int32_t, ContourMaterial> contourMaterials;
  std::map<int32_t, double> contourThicknesses;
  int32_t counters[5] = {1, 1, 1, 1, 1};
  std::map<CString, MaterialDef> materials;
  std::map<CString, SectionDef> sections;
  std::map<int32_t, EdgeAssignment> edgeAssignments;
};


// Every id is 1 or more, no edge joins a node to itself, every reference resolves (contours and holes to
// nodes and edges, edges to nodes, supports, mesh sizes and loads to their
// targets, loads to their cases), every figure's edges join its consecutive
// nodes, every load is listed exactly once by the case it names, every
// contour load's start index names a node, node coordinates are finite and
// every arc edge's circle passes through its nodes at its angles (as
// SetEdgeArc stores it), contours and holes exist only beside a contour 1
// (holes only beside a closed one), every figure is closed, and every counter lies
// above the largest id of its map (the contour counter is 1 while there is no
// contour), and the values the interface's setters accept (finite materials
// and sections, thicknesses and mesh sizes finite and above 0, loads with
// finite values not all zero, edge loads at finite positions). The one exception is a figure being built:
// it sits open under the contour (or hole) counter's own id, and
// `resumeState` answers 1 (contour) or 2 (hole) for it, else 0. Use counts
// are not examined.
bool IsConsistentImage(const ModelImage& img, int32_t* resumeState);

// Sets every use count to the number of figure lists holding the record.
void RecountUses(ModelImage& img);
