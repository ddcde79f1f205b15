#pragma once
// ModContour: the modeller's contour, and the structure every meshing fills.
//
// A planar (or cylindrically unrolled) region described by
//   inputNodes  the defining points in order (a closed polygon), each with a
//               DefNodeDataset; the local system is fitted to them and the
//               corner indices point into them;
//   nodes       the mesh nodes, numbered from 1 in the virtual interface;
//   elements    elements of 1 to 8 nodes (0-based indices into nodes);
//   segments    the boundary's line and arc segments (not saved);
//   corners     up to four input-node indices of a three- or four-sided
//               region (-1 unused);
//   lcs         the owned local system.
// Positions are stored in global coordinates. The node operations of the
// virtual interface that the mesh engines call through the callback bridge
// (AddNode in modes 0 and 1, GetNodeCoords, SetNodeCoords) work in the
// contour's local coordinates: TransformPoint maps global to local,
// InverseTransformPoint local to global (the identity without a system).
//
// Merging. A merging AddNode returns an existing node within the merge
// distance, 100 x GetGeomTolerance(): first through the node index (an
// ordered map of snapped positions, step 100 x tolerance when created), then
// through the node finder's range queries. Both are built with the first
// AddNode after construction, Clear or CopyTo, and grow by one entry per new
// node.
//
// Operations split by concern: ModContour.cpp (construction, copying,
// accessors), ModContourMesh.cpp (nodes and elements of the virtual
// interface), ModContourSave.cpp (save format), ContourWalkers.cpp (walkers
// and offsets), ModContourNormals.cpp (normals and node frames); the surface
// mesh library is defined by the mesh pipeline.
//
// Not synchronised: one caller at a time.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "geometry/LocalFrame3D.h"
#include "geometry/Point3D.h"
#include "geometry/Segment3D.h"
#include "modeller/kernel/Mod.h"
#include "modeller/kernel/ModContourNode.h"
#include "modeller/kernel/ModLCS.h"
#include "modeller/kernel/ModPointCompare.h"
#include "modeller/kernel/ModSegment.h"

class ExtStructureInterface;

// Per-node accumulator of flat positions while a mesh is unfolded.
struct ModUnfoldAccumulator {
  std::vector<std::int32_t> count;
  std::vector<Point3D> sum;
};

class ModContour : public Mod {
 public:
  using NodeIndex = std::map<Point3D, std::int32_t, ComparePointsSnapped>;

  // Empty lists, a fitted (default) local system, corners -1, tolerance the
  // normalised global tolerance.
  ModContour();
  // As ModContour(), then CopyFrom(other): a contour's kind, system, corners
  // and lists; for any other object the defaults (with a default system).
  explicit ModContour(Mod* other);
  // Removes itself from the process registry, then releases what it owns.
  ~ModContour() override;
  ModContour(const ModContour&) = delete;
  ModContour& operator=(const ModContour&) = delete;

  // ---- Mod operations ----
  // Global to local through the system (identity without one).
  Point3D TransformPoint(const Point3D& p) override;
  // Local to global.
  Point3D InverseTransformPoint(const Point3D& p) override;
  // The save format: kind; the system's items; input nodes (position and
  // dataset); nodes; elements (count and indices); the two children, each
  // behind a presence flag; the corner count and corners (an index beyond 16
  // bits as a tag-8 item).
  std::vector<ModItem> Save() override;
  // Reads the save format, appending to the lists; -1 (contour unchanged) for
  // refused items, among them an element index that names none of the nodes
  // read with it. The system is built by its kind (CreateModFromItems): an
  // object of another kind in its place is read past and a default system
  // taken. Children from format 9 (child2 from 21), both kept; corners from
  // 22.
  std::int32_t Load(const ModItemSpan& items, std::int32_t start) override;
  // Into a ModContour (not itself): kind; a clone of the system; clones of
  // the children (child1 not with flag 2); the input nodes appended; the
  // prepare mode and the stored counts; with flag other than 2, or without
  // input nodes, the nodes, the non-empty elements and clones of the segments
  // appended; the corners. The target's search caches are discarded. 1, or 0
  // for another target.
  std::int32_t CopyTo(Mod* target, std::int32_t flag) override;
  // A new ModContour filled by CopyTo.
  std::unique_ptr<Mod> Clone(std::int32_t flag) override;

  // ---- Contour virtual interface (node and element numbers from 1) ----
  // other's CopyTo(this, 0).
  virtual void CopyFrom(Mod* other);
  // Node count of element i; 0 when i names no element.
  virtual std::int32_t GetElementNodeCount(std::int32_t i);
  // p (global) is a node's snapped position, within the finder's tolerance of
  // a node, or equal to an input node (PointsEqualWithinTolerance).
  virtual bool IsPointOnContour(const Point3D& p);
  // Adds a node; mode < 0: global, no merging; 0: local, no merging; 1:
  // local, merging; > 1: global, merging. Returns the node's number (an
  // existing one when merged), 0 for a point that is not finite.
  virtual std::int32_t AddNode(const Point3D& p, std::int16_t mode);
  // The node that AddNode(p, mode) would answer, without adding one: its
  // number, or 0 when AddNode would make a new node (modes below 1 never
  // merge) or refuse the point.
  std::int32_t FindNode(const Point3D& p, std::int16_t mode);
  // A buffer whose entries 1..n are the element's node numbers (entry 0
  // holds n); owned by the contour, valid until the next call. Null when i
  // names no element.
  virtual std::int32_t* GetElementNodes(std::int32_t i);
  // 0 and out = node i in local coordinates; 1 (out untouched) when i names
  // no node or out is null.
  virtual std::int32_t GetNodeCoords(std::int32_t i, Point3D* out);
  // 0 and node i moved to p (local); 1 when i names no node or p is not
  // finite. The search caches follow the move.
  virtual std::int32_t SetNodeCoords(std::int32_t i, const Point3D& p);
  // Appends an element of the kind's node count (ModContourElemKind; 0 nodes
  // for another kind) from nodeNumbers[0..count-1] (1-based). Returns the
  // element count; 0 (nothing added) when the kind needs nodes and
  // nodeNumbers is null, or when a number names no node of the contour (below
  // 1 or above the node list's size).
  virtual std::int32_t AddElement(const std::int32_t* nodeNumbers, std::int16_t elementKind);
  // 0 and node i removed (later nodes move down; elements and corners are
  // left as they are, the search caches rebuilt on demand); 1 out of range.
  virtual std::int32_t DeleteNode(std::int32_t i);
  // 0 and element i removed; 1 out of range.
  virtual std::int32_t DeleteElement(std::int32_t i);

  // ---- Counts and accessors ----
  // List size, or the stored count while the list is empty.
  std::int32_t GetNodeCount() const;
  std::int32_t GetInputNodeCount() const;
  std::int32_t GetElementCount() const;
  std::int32_t GetSegmentCount() const;
  // Input node i (0-based, in range).
  const ModContourNode& GetInputNode(std::int32_t i) const { return inputNodes[static_cast<std::size_t>(i)]; }
  // 3 or 4 when the leading corner entries up to the first -1 are 3 or 4
  // distinct valid input-node indices; else 0.
  std::int16_t GetCornerCount() const;
  bool HasFlaggedSegments() const { return segments.HasFlaggedSegments(); }
  void DeleteSegments() { segments.DeleteAll(); }
  // Empties nodes and elements and the search caches; stored node and
  // element counts and the prepare mode 0. Input nodes, segments, corners,
  // system and children stay.
  void Clear();
  // A new system fitted to the input nodes (FitLcsToPoints).
  void RefitLCS();
  // child1, else child2, else this contour.
  ModContour* GetGeometrySource();
  // Of the geometry source: one point list per element of more than two
  // nodes; returns the element count.
  std::int32_t CollectElementPolygons(std::vector<std::vector<Point3D>>& polygons);
  // Of the geometry source: per element a segment per consecutive node pair
  // and, with more than two nodes, one from the first to the last node;
  // returns the element count.
  std::int32_t CollectElementEdges(std::vector<Segment3D>& edges);
  // Of the geometry source: every node's position; returns the node count.
  std::int32_t CollectNodePoints(std::vector<Point3D>& points);
  // Perimeter of the closed input-node polygon; 0 without input nodes.
  double GetInputPerimeter() const;
  // Re-adds every node's position with merging (global) and redirects the
  // elements to the nodes that come back; coinciding nodes stay in the list.
  void MergeCoincidentNodes();
  // Deletes every element with the same node set as an earlier one; returns
  // the element count.
  std::int32_t RemoveDuplicateElements();
  // Negative: read; otherwise sets the switch to (value != 0). Returns it.
  std::int32_t SetIndexOnly(std::int16_t value);

  // ---- Walkers and offsets (ContourWalkers.cpp) ----
  // The boundary nodes offset by distance (planar method in the contour's
  // plane, else along the elements); points receives global positions,
  // indices (when given) their ring positions or node indices. Falls back to
  // the nodes unchanged.
  void OffsetNodes(double distance, double minimumSpacing, std::vector<Point3D>& points,
                   std::vector<std::int32_t>* indices);

  // ---- Normals and node frames (ModContourNormals.cpp; 0-based indices) ----
  // normal = (0, 0, 0), then the unit normal of element i from its first
  // corner triple, or its second when the first spans no plane. False (normal
  // zero) when i names no element, its node count has no corner triples, or
  // neither triple spans a plane (a corner that names no node spans none).
  bool GetElementNormal(std::int32_t i, Point3D& normal);
  // normals = one entry per node: the area-weighted sum of the normals of
  // the elements around the node, normalised (see ModContourNormals.h); with
  // the radialNodeNormals setting the direction from the global x axis to
  // the node instead; all negated when reverse is non-zero. Element node
  // indices that name no node are skipped. Returns the number of normals.
  std::int32_t ComputeNodeNormals(std::vector<Point3D>& normals, std::int32_t reverse);
  // frame = the frame at node i whose z axis is normal i (z along the normal,
  // x horizontal, y = z x x), from the given normals or, when null, from
  // ComputeNodeNormals. 1 when i names a node and a normal and the frame is
  // valid; 0 otherwise, the frame untouched when i names none.
  std::int32_t GetNodeFrame(std::int32_t i, LocalFrame3D& frame, const std::vector<Point3D>* normals);

  // ---- Surface mesh library (0-based indices) ----
  void MeanEdgeAndArea(double& meanEdge, double& meanArea, std::vector<double>* edgeLengths,
                       std::vector<double>* areas);
  void CollapseSliverTriangles();
  void SetInputNodesFromPoints(const std::vector<Point3D>& points);
  void ClearMesh();
  bool NeedsRemeshing();
  bool RemeshWithFixedBorders(double size, std::vector<std::vector<Point3D>>* loops, std::int32_t quad);
  bool RemeshWithRetry(ExtStructureInterface* structure, std::int32_t d1, std::int32_t d2,
                       std::vector<std::vector<Point3D>>* holes);
  bool ImproveSurfaceMesh(bool mergeMixed, bool mergeFour, bool consolidate);
  bool MergeAroundLowValenceNodes(bool mergeMixed, bool mergeFour);
  bool NeighboursInTangentPlane(const LocalFrame3D& frame, const std::vector<std::int32_t>& nodeList);
  void OrderNodesAroundFrame(const LocalFrame3D& frame, std::vector<std::int32_t>& nodeList);
  void OrientElement(std::int32_t element, const Point3D& direction);
  bool OrientAndConsolidate();
  bool UnfoldIntoPatches(std::vector<std::unique_ptr<ModContour>>& patches, bool allowSeveral);
  bool PickSeedElement(std::int32_t& count, std::vector<std::int32_t>& queue, std::vector<std::int32_t>& visited,
                       const Point3D& centre);
  void UnfoldElement(std::int32_t element, std::int32_t b, std::int32_t c, std::vector<Point3D>& flat,
                     ModUnfoldAccumulator& accumulator, const std::vector<Point3D>& normals, const LocalFrame3D& frame,
                     const LocalFrame3D* parentFrame);

  // ---- Data ----
  std::int32_t kind = ModKind::Contour;  // written first by Save; GetKind answers Mod's base value
  std::unique_ptr<ModLCS> lcs;           // owned; never null after construction
  std::vector<ModContourNode> nodes;
  std::vector<ModContourNode> inputNodes;
  std::vector<ModContourElem> elements;
  ModSegmentList segments;
  std::array<std::int32_t, 4> corners{-1, -1, -1, -1};
  double tolerance = 0.0;  // snapping step of the node index
  std::unique_ptr<NodeIndex> nodeIndex;
  std::unique_ptr<ModContourNodeFinder> nodeFinder;
  std::vector<std::int32_t> nodeNumbers;  // the buffer GetElementNodes returns
  std::int32_t storedNodeCount = 0;
  std::int32_t storedInputNodeCount = 0;
  std::int32_t storedElementCount = 0;
  std::int32_t storedSegmentCount = 0;
  std::int32_t prepareMode = 0;  // 1 quick (boundary-only) preparation, 2 full
  std::unique_ptr<ModContour> child1;
  std::unique_ptr<ModContour> child2;
  std::int32_t indexOnly = 0;  // merging consults only the node index

 private:
  // Builds the node index and finder when missing (AddNode step 3).
  void EnsureSearchCaches();
  // Discards the node index and the finder (rebuilt by the next AddNode).
  void DiscardSearchCaches();
  // The node within the merge distance of q (global), or -1.
  std::int32_t FindMergeNode(const Point3D& q);
};
