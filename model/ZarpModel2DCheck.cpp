// The bookkeeping check of the live model, through the archive's image rules.
#include "model/ModelImage.h"
#include "model/ZarpModel2D.h"

// Copies the live records and counters into an image and applies the rule a load uses; materials,
// sections, the default material and thicknesses are not copied, so they play no part.
bool ZarpModel2D::CheckRecords() const {
  ModelImage img;
  img.nodes = m_nodes;
  img.edges = m_edges;
  img.contours = m_contours;
  img.holes = m_holes;
  img.loadCases = m_loadCases;
  img.nodeSupports = m_nodeSupports;
  img.edgeSupports = m_edgeSupports;
  img.nodeLoads = m_nodeLoads;
  img.edgeLoads = m_edgeLoads;
  img.contourLoads = m_contourLoads;
  img.nodeMeshSizes = m_nodeMeshSizes;
  img.counters[0] = m_nextNodeId;
  img.counters[1] = m_nextEdgeId;
  img.counters[2] = m_nextContourId;
  img.counters[3] = m_nextHoleId;
  img.counters[4] = m_nextLoadId;
  int32_t building = 0;
  // The build state implied by the records must also equal the stored one.
  if (!IsConsistentImage(img, &building) || building != m_buildState) return false;
  // Each stored use count of a node and an edge must match a fresh recount.
  RecountUses(img);
  for (const auto& [id, n] : m_nodes)
    if (img.nodes.at(id).useCount != n.useCount) return false;
  for (const auto& [id, e] : m_edges)
    if (img.edges.at(id).useCount != e.useCount) return false;
  return true;
}
