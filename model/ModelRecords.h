// Records of the structural model: nodes, edges, contours and holes, load
// cases, supports, loads, materials, sections and edge assignments, and the
// cursor that walks one id-keyed (or name-keyed) collection.
//
// The mesh pipeline and the analysis read these records directly from the
// model's maps, so the field types and orders are part of the contract:
// ids are int32, coordinates and values double, names 8-bit text (CString in
// the active ANSI code page).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/AfxString.h"

// A point of the model. `useCount` counts the occurrences of the node in the
// node lists of contours and holes; a node with use count 0 is free.
struct ModelNode {
  double x = 0.0;
  double y = 0.0;
  int32_t meshIndex = -1;  // written by mesh generation, -1 until then
  int32_t id = 0;          // equals the map key
  int32_t useCount = 0;
};

// The straight segment from node1 to node2, or, while isArc holds, the
// shorter circular arc (at most half a circle) between them. A contour may
// traverse an edge from node2 to node1.
struct ModelEdge {
  int32_t node1 = 0;
  int32_t node2 = 0;
  int32_t meshIndex = -1;  // written by mesh generation, -1 until then
  int32_t id = 0;          // equals the map key
  int32_t useCount = 0;    // occurrences in the edge lists of contours and holes
  bool isArc = false;
  // Arc fields, meaningful only while isArc holds: circle, and the angles of
  // the arc's ends in radians in [0, 2*pi], the arc running counterclockwise
  // from startAngle to endAngle.
  double centreX = 0.0;
  double centreY = 0.0;
  double radius = 0.0;
  double startAngle = 0.0;
  double endAngle = 0.0;
  bool arcFlag = false;  // true when startAngle is the angle of node2
};

// A contour or a hole. Edge i joins node i and node i+1; in a closed figure
// the last edge joins the last node to the first, so both lists have the same
// length. A figure still being built (or any open figure) has one edge fewer
// than nodes and is walked as an open polyline.
struct ModelContour {
  std::vector<int32_t> nodeIds;
  std::vector<int32_t> edgeIds;
  int32_t id = 0;  // equals the map key

  bool IsClosed() const { return !nodeIds.empty() && edgeIds.size() == nodeIds.size(); }
};

struct LoadCase {
  CString name;     // equals the map key
  int32_t id = -1;  // -1 at creation; only an archive load sets it otherwise
  std::vector<int32_t> nodeLoadIds;
  std::vector<int32_t> edgeLoadIds;
  std::vector<int32_t> contourLoadIds;
};

// Restraint flag k restrains the k-th degree of freedom of a node: the two
// in-plane translations, the out-of-plane translation, the two rotations and
// the drilling rotation.
struct NodeSupport {
  bool flags[6] = {false, false, false, false, false, false};
  int32_t node = 0;
};

struct EdgeSupport {
  bool flags[6] = {false, false, false, false, false, false};
  int32_t edge = 0;
  bool globalAxes = false;  // clear: the restraints act along and across the edge
};

struct NodeLoad {
  double values[6] = {0, 0, 0, 0, 0, 0};
  int32_t node = 0;
  CString loadCase;
};

// Values vary linearly from startValues at `start` to endValues at `end`;
// both positions are fractions of the edge's length, stored unchecked.
struct EdgeLoad {
  double startValues[6] = {0, 0, 0, 0, 0, 0};
  double endValues[6] = {0, 0, 0, 0, 0, 0};
  double start = 0.0;
  double end = 0.0;
  int32_t edge = 0;
  bool globalAxes = false;
  CString loadCase;
};

// Six values at each of three consecutive contour nodes, at positions
// startIndex, startIndex+1 and startIndex+2 of the contour's node list, taken
// cyclically.
struct ContourLoad {
  double values[18] = {};
  int32_t contour = 0;
  CString loadCase;
  int32_t startIndex = 0;
};

struct ContourMaterial {
  CString name;
  double E = 1.0;
  double nu = 0.3;
  double third = 1.0;  // stored and handed to the analysis uninterpreted
};

struct MaterialDef {
  double E = 0.0;
  double G = 0.0;  // shear modulus
  double third = 0.0;
};

struct SectionDef {
  double first = 0.0;   // moment of inertia I
  double second = 0.0;  // torsion constant J
};

struct EdgeAssignment {
  CString material;
  CString section;
};

// Reset-and-next position in an ordered map. It remembers the key of the last
// record answered rather than an iterator, so a record erased or renamed under
// it never leaves it dangling: the walk simply continues at the next key.
template <class Key>
class MapCursor {
 public:
  void Reset() {
    last_.reset();
    ended_ = false;
  }

  // The record to answer next and advances past it; null at the end, where
  // the cursor then stays until Reset.
  template <class Map>
  typename Map::value_type* Next(Map& map) {
    if (ended_) return nullptr;
    auto it = last_ ? map.upper_bound(*last_) : map.begin();
    if (it == map.end()) {
      ended_ = true;
      return nullptr;
    }
    last_ = it->first;
    return &*it;
  }

 private:
  std::optional<Key> last_;
  bool ended_ = false;
};
