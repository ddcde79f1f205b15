// ZarpModel2D: the planar structural model of a plate or wall.
//
// The host builds an outer contour (contour 1), inner contours and holes point
// by point from nodes and straight or circular edges, and adds supports, loads
// in named load cases, materials, sections and thicknesses. Every edit that
// adds or moves geometry is validated and undone when it leaves the topology
// invalid, and so is a node's deletion, which joins its neighbours by new
// edges; removals release the nodes and edges nothing uses any more together
// with their supports, mesh sizes and loads.
//
// Result conventions of every interface method:
// - S_OK on success, S_FALSE on failure; never an error code. The existence
//   tests, Validate, IsNodeUnused, FindEdge, DeleteEdge and MoveNode answer
//   through their out parameter and return S_OK either way.
// - Success flags (ok, found, exists, inside) are VARIANT_BOOL -1 or 0. Stored
//   boolean attributes (GetEdge's is-arc, support flags, an edge load's
//   global-axes flag) are answered as stored, 1 or 0.
// - An id that cannot be created or found comes back as -1, except that
//   EndHole answers 0 when no contour exists and a refused load add leaves its
//   id unwritten.
// - A null out pointer refuses the call before anything changes: with S_FALSE
//   when this class is called directly (in process), with E_POINTER through
//   the COM face that the module hands out (module/ZarpModel2DObject.h), so
//   every IZarpModel2D pointer a host holds answers E_POINTER.
// - A call that fails changes nothing, except where its description says
//   otherwise (a refused EndContour or EndHole removes the figure).
// - Ids start at 1 and are not reused until Clear; one counter serves node,
//   edge and contour loads together. An operation that would need an id
//   beyond the largest int32 (a counter an archive brought there) is refused
//   like any other failure.
// - Each iterable collection has one cursor, moved only by its reset and next
//   operations, by Clear and by an archive load. A cursor whose record is
//   erased or renamed continues at the next key.
//
// The mesh object and the analysis read the public record maps directly
// (in process, one caller at a time); mesh generation writes the meshIndex of
// nodes and edges.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "model/ModelRecords.h"
#include "model/PieceIndex.h"
#include "model/SegmentGrid.h"
#include "model/coreGeometry.h"
#include "model/ZarpModel2DBase.h"
#include "platform/Archive.h"
#include "platform/ComTypes.h"
#include "platform/Variant.h"

// Private identifier, not in the type library: QueryInterface for it answers
// the object's own ZarpModel2D (as void*, one reference added), so the mesh
// and the analysis recognise a model of this module without casting a
// pointer they were handed.
inline constexpr IID IID_ZarpModel2DObject{0xC58A77AD, 0xD343, 0x4F63, {0xBF, 0xB7, 0xFF, 0x6B, 0x95, 0x6B, 0xAA, 0xBE}};

class ZarpModel2D : public ZarpModel2DBase {
 public:
  ZarpModel2D();
  ~ZarpModel2D() override;
  ZarpModel2D(const ZarpModel2D&) = delete;
  ZarpModel2D& operator=(const ZarpModel2D&) = delete;

  // Also answers IID_ZarpModel2DObject with this object.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out && iid == IID_ZarpModel2DObject) {
      *out = this;
      AddRef();
      return S_OK;
    }
    return ZarpModel2DBase::QueryInterface(iid, out);
  }

  // ---- IZarpSerializable ----------------------------------------------------
  // Stores the model (format version 2) or loads it. A load reads into a
  // scratch model and replaces the records only when the whole archive was
  // read and is consistent (ids from 1, every reference resolves, every
  // figure's edges join its consecutive nodes, figures closed but for one
  // being built, contour 1 present beside any other figure, finite node
  // coordinates, arcs through their nodes, every load listed once by its
  // case, every counter
  // above its map's largest id, values the setters would accept; see
  // IsConsistentImage) and its format version is at most 2 (a later version
  // is refused, not read as this one); otherwise the model stays
  // exactly as it was: an archive exception (truncated, damaged, wrong
  // direction) leaves this method unchanged (the COM face answers it with
  // S_FALSE, so it never reaches a host), an inconsistent archive answers
  // S_FALSE. A successful load
  // rewinds every cursor and ends any figure under construction (a model
  // stored while building a figure resumes building that figure instead); it
  // keeps the model scale and the linked mesh, and from a version below 2 it
  // keeps the materials, sections and edge assignments. Use counts are
  // recounted from the figures' lists, not taken from the archive.
  HRESULT Serialize(CArchive* archive) override;

  // ---- Contour and hole construction ---------------------------------------
  // BeginContour: only while idle; stores an empty contour under the next
  // contour id and starts building it. BeginHole: only while idle and with at
  // least one contour.
  HRESULT BeginContour(VARIANT_BOOL* ok) override;
  // Closes the contour with an edge from its last node to its first; when the
  // last point repeated the first, the figure is already closed by the edge
  // into it and the repeated entry is dropped (no edge of zero length). Fewer
  // than three distinct nodes or a refused closing edge removes the figure
  // (for contour 1 the whole model is cleared) and answers -1; the build ends
  // either way.
  HRESULT EndContour(LONG* id) override;
  HRESULT BeginHole(VARIANT_BOOL* ok) override;
  // As EndContour for a hole; a closed hole deletes every node lying strictly
  // inside it. Answers 0 (build kept open) when no contour exists.
  HRESULT EndHole(LONG* id) override;
  // The node at (x, y), reused when one lies within 2^-23 in both coordinates,
  // else created. Refused (-1) when the point lies outside the model. While a
  // figure is open the node is appended to it together with an edge from the
  // previous node (an existing edge between them is reused); the previous
  // point again adds nothing and answers its node. A refused edge undoes the
  // step completely (a node it created is removed and its id given
  // back).
  HRESULT AddContourPoint(double x, double y, LONG* nodeId) override;

  // ---- Supports and mesh notification --------------------------------------
  HRESULT SetNodeSupport(LONG node, VARIANT_BOOL f1, VARIANT_BOOL f2, VARIANT_BOOL f3,
                         VARIANT_BOOL f4, VARIANT_BOOL f5, VARIANT_BOOL f6,
                         VARIANT_BOOL* ok) override;
  HRESULT AddNodeLoad(LONG node, BSTR loadCase, double v1, double v2, double v3, double v4,
                      double v5, double v6, LONG* loadId, VARIANT_BOOL* ok) override;
  HRESULT SetEdgeSupport(LONG edge, VARIANT_BOOL globalAxes, VARIANT_BOOL f1, VARIANT_BOOL f2,
                         VARIANT_BOOL f3, VARIANT_BOOL f4, VARIANT_BOOL f5, VARIANT_BOOL f6,
                         VARIANT_BOOL* ok) override;
  HRESULT AddEdgeLoad(LONG edge, BSTR loadCase, VARIANT_BOOL globalAxes, double start, double end,
                      double s1, double s2, double s3, double s4, double s5, double s6, double e1,
                      double e2, double e3, double e4, double e5, double e6, LONG* loadId,
                      VARIANT_BOOL* ok) override;
  // Empties every record collection, sets the five id counters to 1, ends any
  // build and rewinds every cursor. Keeps the default material and thickness,
  // the model scale and the linked mesh; notifies nothing.
  HRESULT Clear() override;
  // E, nu and the third value must be finite.
  HRESULT SetDefaultMaterial(BSTR name, double E, double nu, double third,
                             VARIANT_BOOL* ok) override;
  HRESULT get_DefaultThickness(double* t) override;
  // A thickness that is not finite or not above 0 is refused (S_FALSE,
  // nothing changed).
  HRESULT put_DefaultThickness(double t) override;

  // ---- Queries and iteration ------------------------------------------------
  HRESULT GetContourCount(LONG* n) override;
  HRESULT GetHoleCount(LONG* n) override;
  HRESULT GetEdgeCount(LONG* n) override;
  HRESULT GetNodeCount(LONG* n) override;
  HRESULT GetNode(LONG node, double* x, double* y, VARIANT_BOOL* ok) override;
  HRESULT GetEdge(LONG edge, LONG* node1, LONG* node2, VARIANT_BOOL* isArc,
                  VARIANT_BOOL* ok) override;
  HRESULT GetContour(LONG contour, LONG* nodeCount, LONG* edgeCount, VARIANT_BOOL* ok) override;
  HRESULT GetContourNode(LONG contour, LONG i, LONG* node, VARIANT_BOOL* ok) override;
  HRESULT GetContourEdge(LONG contour, LONG i, LONG* edge, VARIANT_BOOL* ok) override;
  HRESULT GetHole(LONG hole, LONG* nodeCount, LONG* edgeCount, VARIANT_BOOL* ok) override;
  HRESULT GetHoleNode(LONG hole, LONG i, LONG* node, VARIANT_BOOL* ok) override;
  HRESULT GetHoleEdge(LONG hole, LONG i, LONG* edge, VARIANT_BOOL* ok) override;
  HRESULT GetNodeLoadCount(LONG* n) override;
  HRESULT GetEdgeLoadCount(LONG* n) override;

  // ---- Geometry edits --------------------------------------------------------
  // Deleting contour 1 clears the model. Any other contour or hole is erased
  // and releases its nodes and edges (removed with their supports, mesh sizes
  // and loads when nothing else uses them); a contour also loses its contour
  // loads. Deleting the figure under construction ends the build.
  HRESULT DeleteContour(LONG contour, VARIANT_BOOL* ok) override;
  HRESULT DeleteHole(LONG hole, VARIANT_BOOL* ok) override;
  // Removes the node from every contour and hole that holds it: a closed
  // figure of three nodes goes whole, a larger one is re-linked by a new
  // straight edge between the node's neighbours, an open figure loses the node
  // from its polyline. The tip of a spike (a figure that went out to the node
  // and came back along the same edge, so both neighbours are one node) goes
  // with that neighbour's second visit and the edge, and no edge is made; a
  // closed figure this leaves with fewer than three nodes goes whole. Contour loads whose start index no longer names a node
  // are deleted. The node goes with its support, mesh size and loads, and with
  // the free edges that end at it. Refused (ok 0, S_FALSE), changing nothing
  // and telling no linked mesh, when the re-linking could need edge ids
  // beyond the largest int32, or when the deletion would make a valid model
  // invalid (a new edge crossing or touching another figure or its own where
  // Validate forbids it, a figure or node left outside contour 1 or inside a
  // hole). In a model that is invalid already it is refused only when one of
  // its new edges has zero length or crosses or touches a side where Validate
  // forbids it. In a valid model a plain deletion (each figure holding the
  // node passes it once and keeps more than three nodes) checks only its new
  // edges and the points their figures' sides swept over, as MoveNode does;
  // the node's position in each list is still searched and the lists shift.
  HRESULT DeleteNode(LONG node, VARIANT_BOOL* ok) override;

  HRESULT GetEdgeSupportCount(LONG* n) override;
  HRESULT GetNodeSupportCount(LONG* n) override;
  HRESULT ResetNodeSupports() override;
  HRESULT NextNodeSupport(LONG* node, VARIANT_BOOL* f1, VARIANT_BOOL* f2, VARIANT_BOOL* f3,
                          VARIANT_BOOL* f4, VARIANT_BOOL* f5, VARIANT_BOOL* f6,
                          VARIANT_BOOL* ok) override;
  HRESULT GetNodeSupport(LONG node, VARIANT_BOOL* f1, VARIANT_BOOL* f2, VARIANT_BOOL* f3,
                         VARIANT_BOOL* f4, VARIANT_BOOL* f5, VARIANT_BOOL* f6,
                         VARIANT_BOOL* ok) override;
  HRESULT ResetNodeLoads() override;
  HRESULT NextNodeLoad(LONG* loadId, LONG* node, BSTR* loadCase, double* v1, double* v2,
                       double* v3, double* v4, double* v5, double* v6, VARIANT_BOOL* ok) override;
  HRESULT ResetEdgeSupports() override;
  HRESULT NextEdgeSupport(LONG* edge, VARIANT_BOOL* globalAxes, VARIANT_BOOL* f1,
                          VARIANT_BOOL* f2, VARIANT_BOOL* f3, VARIANT_BOOL* f4, VARIANT_BOOL* f5,
                          VARIANT_BOOL* f6, VARIANT_BOOL* ok) override;
  HRESULT GetEdgeSupport(LONG edge, VARIANT_BOOL* globalAxes, VARIANT_BOOL* f1, VARIANT_BOOL* f2,
                         VARIANT_BOOL* f3, VARIANT_BOOL* f4, VARIANT_BOOL* f5, VARIANT_BOOL* f6,
                         VARIANT_BOOL* ok) override;
  HRESULT ResetEdgeLoads() override;
  HRESULT NextEdgeLoad(LONG* loadId, LONG* edge, BSTR* loadCase, VARIANT_BOOL* globalAxes,
                       double* start, double* end, double* s1, double* s2, double* s3, double* s4,
                       double* s5, double* s6, double* e1, double* e2, double* e3, double* e4,
                       double* e5, double* e6, VARIANT_BOOL* ok) override;
  HRESULT DeleteNodeSupport(LONG node, VARIANT_BOOL* ok) override;
  HRESULT DeleteEdgeSupport(LONG edge, VARIANT_BOOL* ok) override;
  HRESULT DeleteNodeLoad(LONG loadId, VARIANT_BOOL* ok) override;
  HRESULT DeleteEdgeLoad(LONG loadId, VARIANT_BOOL* ok) override;
  // Size must be > 0 and finite.
  HRESULT SetNodeMeshSize(LONG node, double size, VARIANT_BOOL* ok) override;
  HRESULT GetNodeMeshSizeCount(LONG* n) override;
  HRESULT ResetNodeMeshSizes() override;
  HRESULT NextNodeMeshSize(LONG* node, double* size, VARIANT_BOOL* ok) override;
  HRESULT DeleteNodeMeshSize(LONG node, VARIANT_BOOL* ok) override;
  HRESULT GetLoadCaseCount(LONG* n) override;
  HRESULT ResetLoadCases() override;
  HRESULT NextLoadCase(BSTR* name, VARIANT_BOOL* ok) override;
  HRESULT DeleteNodeLoadsOfCase(LONG node, BSTR loadCase, VARIANT_BOOL* ok) override;
  HRESULT DeleteEdgeLoadsOfCase(LONG edge, BSTR loadCase, VARIANT_BOOL* ok) override;
  // Links the mesh told of support, edge-load and contour-load edits (its
  // UpdateMeshAttributes). The model holds one counted reference on it,
  // released when another mesh (or null) is linked and in the destructor; a
  // mesh that holds this model (IZarpMesh2D::SetModel) closes a cycle that
  // the host breaks by linking null on either side before releasing both.
  HRESULT SetLinkedMesh(IZarpMesh2D* mesh) override;
  // A free edge (use count 0) between two existing nodes; refused when either
  // node is missing, an edge already joins them, or the edge would have zero
  // length (one node twice, or two nodes at the same point). Not validated
  // otherwise.
  HRESULT AddEdge(LONG node1, LONG node2, VARIANT_BOOL* ok) override;
  HRESULT GetDefaultMaterial(BSTR* name, double* E, double* nu, double* third,
                             VARIANT_BOOL* ok) override;
  HRESULT NodeExists(LONG node, VARIANT_BOOL* exists) override;
  HRESULT EdgeExists(LONG edge, VARIANT_BOOL* exists) override;
  HRESULT ContourExists(LONG contour, VARIANT_BOOL* exists) override;
  HRESULT HoleExists(LONG hole, VARIANT_BOOL* exists) override;
  // E, nu and the third value must be finite.
  HRESULT SetContourMaterial(LONG contour, BSTR name, double E, double nu, double third,
                             VARIANT_BOOL* ok) override;
  // A thickness that is not finite or not above 0 is refused.
  HRESULT SetContourThickness(LONG contour, double t, VARIANT_BOOL* ok) override;
  HRESULT GetContourMaterial(LONG contour, BSTR* name, double* E, double* nu, double* third,
                             VARIANT_BOOL* ok) override;
  HRESULT GetContourThickness(LONG contour, double* t, VARIANT_BOOL* ok) override;
  HRESULT AddContourLoad(LONG contour, LONG startIndex, BSTR loadCase, double v1, double v2,
                         double v3, double v4, double v5, double v6, double v7, double v8,
                         double v9, double v10, double v11, double v12, double v13, double v14,
                         double v15, double v16, double v17, double v18, LONG* loadId,
                         VARIANT_BOOL* ok) override;
  HRESULT GetContourLoadCount(LONG* n) override;
  HRESULT DeleteContourLoad(LONG loadId, VARIANT_BOOL* ok) override;
  HRESULT DeleteContourLoadsOfCase(LONG contour, BSTR loadCase, VARIANT_BOOL* ok) override;
  HRESULT ResetContourLoads() override;
  HRESULT NextContourLoad(LONG* loadId, LONG* contour, LONG* startIndex, BSTR* loadCase,
                          double* v1, double* v2, double* v3, double* v4, double* v5, double* v6,
                          double* v7, double* v8, double* v9, double* v10, double* v11,
                          double* v12, double* v13, double* v14, double* v15, double* v16,
                          double* v17, double* v18, VARIANT_BOOL* ok) override;
  // The contour (hole) with the highest id whose boundary polygon holds the
  // point, a point on the boundary counting as inside.
  HRESULT FindContourAt(double x, double y, LONG* contour, VARIANT_BOOL* found) override;
  HRESULT FindHoleAt(double x, double y, LONG* hole, VARIANT_BOOL* found) override;
  // The edge whose midpoint (of the chord, or of the arc) lies nearest; ties
  // keep the lower id, a distance that is not a number is never taken.
  HRESULT FindNearestEdge(double x, double y, LONG* edge, VARIANT_BOOL* found) override;
  HRESULT FindNearestNode(double x, double y, LONG* node, VARIANT_BOOL* found) override;

  // ---- Arcs and outlines -----------------------------------------------------
  // Makes the edge the arc of ComputeArc, then validates the model (in a
  // valid model, only what the arc changes: see MoveNode). A failed
  // ComputeArc, or a model that the arc would make invalid, answers ok 0 and
  // S_FALSE and leaves the edge exactly as it was (an earlier arc stays).
  HRESULT SetEdgeArc(LONG edge, double radius, double px, double py, VARIANT_BOOL* ok) override;
  // Makes an arc edge straight again, then validates the model as SetEdgeArc
  // does: a model that the chord would make invalid (a hole in the arc's
  // bulge left outside) answers ok 0 and S_FALSE and keeps the arc. A
  // straight edge stays as it is.
  HRESULT SetEdgeStraight(LONG edge, VARIANT_BOOL* ok) override;
  HRESULT GetEdgeArc(LONG edge, double* cx, double* cy, double* radius, double* startAngle,
                     double* endAngle, VARIANT_BOOL* flag, VARIANT_BOOL* ok) override;
  HRESULT GetEdgeMidpoint(LONG edge, double* x, double* y, VARIANT_BOOL* ok) override;
  // The shorter arc of radius r through the edge's nodes A, B bulging towards
  // P. With d = B - A, L = |d|: the centre lies at A + d/2 + h n,
  // h = sqrt(R^2 - L^2/4), n the unit normal of the chord on the side away
  // from P, R = r, or for a half circle (r within 1e-6 r of L/2, beside
  // rounding) R = (1 + 1e-6) L/2 (ArcCentre.h); the edge keeps r. r short of
  // L/2 beyond that, L = 0, a radius or P that is not finite, a radius whose
  // square overflows, or a centre that would not be finite fails. The
  // angles are the nodes' directions from the centre (components below 1e-6
  // of the radius taken as 0), in [0, 2*pi), the arc running
  // counterclockwise from startAngle to endAngle; flag -1 when startAngle
  // belongs to node 2. Changes nothing in the model.
  HRESULT ComputeArc(LONG edge, double radius, double px, double py, double* cx, double* cy,
                     double* startAngle, double* endAngle, VARIANT_BOOL* flag,
                     VARIANT_BOOL* ok) override;
  // The boundary polygon (arcs in 12 steps) as a VT_ARRAY|VT_VARIANT of
  // two-element VT_ARRAY|VT_R8 points, the first point repeated at the end.
  // A figure still being built answers its open polyline without repetition.
  HRESULT GetContourOutline(LONG contour, VARIANT* outline, VARIANT_BOOL* ok) override;
  HRESULT GetHoleOutline(LONG hole, VARIANT* outline, VARIANT_BOOL* ok) override;
  HRESULT ModifyNodeLoad(LONG loadId, LONG node, BSTR loadCase, double v1, double v2, double v3,
                         double v4, double v5, double v6, VARIANT_BOOL* ok) override;
  HRESULT ModifyEdgeLoad(LONG loadId, LONG edge, BSTR loadCase, VARIANT_BOOL globalAxes,
                         double start, double end, double s1, double s2, double s3, double s4,
                         double s5, double s6, double e1, double e2, double e3, double e4,
                         double e5, double e6, VARIANT_BOOL* ok) override;
  HRESULT ModifyContourLoad(LONG loadId, LONG contour, LONG startIndex, BSTR loadCase, double v1,
                            double v2, double v3, double v4, double v5, double v6, double v7,
                            double v8, double v9, double v10, double v11, double v12, double v13,
                            double v14, double v15, double v16, double v17, double v18,
                            VARIANT_BOOL* ok) override;
  HRESULT AddLoadCase(BSTR name, VARIANT_BOOL* ok) override;
  // Removes the case with every load it lists; the linked mesh is told once
  // when edge or contour loads went (it holds pieces of the edge loads).
  HRESULT DeleteLoadCase(BSTR name, VARIANT_BOOL* ok) override;
  // The point of the edge over the middle of the chord between fractions t1
  // and t2 (any finite values, either order); arcs project it radially.
  HRESULT GetEdgeSubsegmentMidpoint(LONG edge, double t1, double t2, double* x, double* y,
                                    VARIANT_BOOL* ok) override;
  HRESULT RenameLoadCase(BSTR oldName, BSTR newName, VARIANT_BOOL* ok) override;
  HRESULT ResetNodes() override;
  HRESULT ResetEdges() override;
  HRESULT ResetContours() override;
  HRESULT ResetHoles() override;
  HRESULT NextNode(LONG* node, VARIANT_BOOL* ok) override;
  HRESULT NextEdge(LONG* edge, VARIANT_BOOL* ok) override;
  HRESULT NextContour(LONG* contour, VARIANT_BOOL* ok) override;
  HRESULT NextHole(LONG* hole, VARIANT_BOOL* ok) override;
  HRESULT GetNodeLoad(LONG loadId, LONG* node, BSTR* loadCase, double* v1, double* v2,
                      double* v3, double* v4, double* v5, double* v6, VARIANT_BOOL* ok) override;
  HRESULT GetEdgeLoad(LONG loadId, LONG* edge, BSTR* loadCase, VARIANT_BOOL* globalAxes,
                      double* start, double* end, double* s1, double* s2, double* s3, double* s4,
                      double* s5, double* s6, double* e1, double* e2, double* e3, double* e4,
                      double* e5, double* e6, VARIANT_BOOL* ok) override;
  HRESULT GetContourLoad(LONG loadId, LONG* contour, LONG* startIndex, BSTR* loadCase,
                         double* v1, double* v2, double* v3, double* v4, double* v5, double* v6,
                         double* v7, double* v8, double* v9, double* v10, double* v11,
                         double* v12, double* v13, double* v14, double* v15, double* v16,
                         double* v17, double* v18, VARIANT_BOOL* ok) override;
  // Unit tangent and normal (the tangent turned counterclockwise) at length
  // fraction t in [0, 1]; fails for an edge of zero or non-finite length.
  HRESULT GetEdgeDirectionAt(LONG edge, double t, double* tx, double* ty, double* nx, double* ny,
                             VARIANT_BOOL* ok) override;
  HRESULT IsPointInModel(double x, double y, VARIANT_BOOL* inside) override;
  HRESULT LoadCaseExists(BSTR name, VARIANT_BOOL* exists) override;
  HRESULT IsPointInContour(LONG contour, double x, double y, VARIANT_BOOL* inside) override;
  HRESULT GetContourNodeIndex(LONG contour, LONG node, LONG* index, VARIANT_BOOL* found) override;
  // Whole-model test: every node and every arc point inside the model, no
  // edge of zero length, no contour or hole crossing itself, nor, where it
  // passes a point twice, crossing or running back there (PinchNode.h), and
  // the figures against each other as the building steps test a new edge: a
  // hole neither crosses nor touches contour 1 or another hole; an inner
  // contour, and a free edge, does not cross contour 1 or a hole (touching
  // is allowed); inner contours and free edges are not tested against each
  // other. Two sides are judged by their own measure and a point against a
  // side by the side's length (SegmentContact.h), so a figure gets the
  // verdict it would get at any scale and place, however small beside the
  // plate (down to the node reuse of 2^-23). Runs in about n log n for n
  // boundary sides (a uniform grid finds the candidate pairs).
  HRESULT Validate(VARIANT_BOOL* ok) override;
  // The edge joining the two nodes when one exists (its use count unchanged),
  // else a new free edge kept only when the model stays valid (so never one
  // of zero length).
  HRESULT AddEdgeChecked(LONG node1, LONG node2, LONG* edge) override;
  // Moves the node, straightening its arc edges, and validates; an invalid
  // result restores the node and its arcs. ok is the verdict; always S_OK.
  // In a valid model only what the move changes is checked (its edges, the
  // pinch nodes at their ends, the points its ring sides swept over), with
  // the verdict of Validate, in time that grows with the edges near the
  // change; in an invalid one the whole model is validated.
  HRESULT MoveNode(LONG node, double x, double y, VARIANT_BOOL* ok) override;
  // Removes a free edge (use count 0) with its support and loads; always S_OK.
  HRESULT DeleteEdge(LONG edge, VARIANT_BOOL* ok) override;
  HRESULT IsNodeUnused(LONG node, VARIANT_BOOL* result) override;
  HRESULT FindEdge(LONG node1, LONG node2, LONG* edge) override;

  // ---- Materials, sections and thicknesses ---------------------------------
  // E, G and the third value must be finite.
  HRESULT DefineMaterial(BSTR name, double E, double G, double third, VARIANT_BOOL* ok) override;
  // Both values must be finite.
  HRESULT DefineSection(BSTR name, double first, double second, VARIANT_BOOL* ok) override;
  HRESULT AssignEdgeMaterialSection(LONG edge, BSTR material, BSTR section,
                                    VARIANT_BOOL* ok) override;
  HRESULT RemoveEdgeAssignment(LONG edge, VARIANT_BOOL* ok) override;
  HRESULT ResetMaterials() override;
  HRESULT NextMaterial(BSTR* name, double* E, double* G, double* third, VARIANT_BOOL* ok) override;
  HRESULT ResetSections() override;
  HRESULT NextSection(BSTR* name, double* first, double* second, VARIANT_BOOL* ok) override;
  HRESULT ResetEdgeAssignments() override;
  HRESULT NextEdgeAssignment(LONG* edge, BSTR* material, BSTR* section, VARIANT_BOOL* ok) override;
  HRESULT GetMaterial(BSTR name, double* E, double* G, double* third, VARIANT_BOOL* ok) override;
  HRESULT GetSection(BSTR name, double* first, double* second, VARIANT_BOOL* ok) override;
  HRESULT GetEdgeAssignment(LONG edge, BSTR* material, BSTR* section, VARIANT_BOOL* ok) override;
  // DefineMaterial with G = E / (2 (1 + nu)): E, nu and the third value must
  // be finite; G is stored as computed (nu = -1 gives an infinite G, or not a
  // number for E = 0).
  HRESULT DefineMaterialNu(BSTR name, double E, double nu, double third,
                           VARIANT_BOOL* ok) override;
  HRESULT get_ModelScale(double* scale) override;
  HRESULT put_ModelScale(double scale) override;

  // ---- Internal operations (also used by tests) ------------------------------
  enum BoundaryKind { kEdge = 0, kHole = 1, kContour = 2 };
  // The polygon of an edge (open polyline node 1 .. node 2), a hole or a
  // contour (ring, first point not repeated; arcs add 11 interior points).
  // Returns whether the ring is closed: a figure with one edge fewer than
  // nodes gives its open polyline through every node. Unknown ids give empty
  // lists.
  bool PolygoniseBoundary(int kind, int32_t id, std::vector<double>& xs,
                          std::vector<double>& ys) const;
  // Whether the point lies in the model: inside (or on) contour 1 and not
  // strictly inside any hole; anything while the first contour is being built.
  bool IsInsideModel(double x, double y) const;
  // True when the candidate edge must be refused for the figure under
  // construction (kind 1 contour, 2 hole).
  bool ValidateNewEdge(const ModelEdge& candidate, int kind) const;
  // The Validate verdict as a bool.
  bool IsModelValid() const;
  // The 2D tests with tolerances for this model's size: coreGeometry::
  // ForExtent of the larger side of the box of contour 1's nodes (the
  // figure that bounds every other), so a model and its copy scaled by any
  // factor or moved anywhere get the same answers. Without contour 1 (or
  // with all its nodes at one point) the absolute tolerances.
  coreGeometry ModelGeometry() const;
  // A 64-bit digest of the geometry a mesh is made from and of the mesh
  // numbering that meshing writes into it: every node's id, coordinates and
  // mesh index, every edge's id, nodes, mesh index and arc (when it is one),
  // and the node and edge lists of every contour and hole. Equal records
  // give an equal digest; an edit of any of them (a move, an arc, a node,
  // edge or figure added or removed, Clear, an archive load that brings
  // other records) gives another, up to the chance of a 64-bit collision. A
  // refused edit, which restores the records, leaves it as it was. Use
  // counts, supports, loads, mesh sizes and physical values do not enter.
  // Linear in the size of the geometry.
  uint64_t GeometryFingerprint() const;
  // Expensive check of the records' bookkeeping, for tests and debugging: the
  // rules an archive load demands (references resolve, figures' edges join
  // their consecutive nodes, loads listed once by their case, counters above
  // their maps), use counts equal to the number of figure lists holding each
  // node and edge, and an open figure only where one is being built.
  bool CheckRecords() const;

  // When set, MoveNode, DeleteNode, SetEdgeArc and SetEdgeStraight validate
  // the whole model instead of checking what they change (for tests that
  // compare the two; the verdicts and records are the same either way).
  bool m_checkEditsWhole = false;

  // ---- Records, read directly by the mesh pipeline and the analysis --------
  int32_t m_nextNodeId = 1;
  int32_t m_nextEdgeId = 1;
  int32_t m_nextContourId = 1;
  int32_t m_nextHoleId = 1;
  int32_t m_nextLoadId = 1;
  IZarpMesh2D* m_linkedMesh = nullptr;  // one counted reference held while linked
  int32_t m_buildState = 0;             // 0 idle, 1 building a contour, 2 a hole

  std::map<int32_t, ModelNode> m_nodes;
  std::map<int32_t, ModelEdge> m_edges;
  std::map<int32_t, ModelContour> m_contours;  // contour 1 is the outer boundary
  std::map<int32_t, ModelContour> m_holes;
  std::map<CString, LoadCase> m_loadCases;
  std::map<int32_t, NodeSupport> m_nodeSupports;
  std::map<int32_t, EdgeSupport> m_edgeSupports;
  std::map<int32_t, NodeLoad> m_nodeLoads;
  std::map<int32_t, EdgeLoad> m_edgeLoads;
  std::map<int32_t, ContourLoad> m_contourLoads;
  ContourMaterial m_defaultMaterial;  // empty name, E 1.0, nu 0.3, third 1.0
  double m_defaultThickness = 1.0;
  double m_modelScale = -1.0;  // unset; not saved, not cleared
  std::map<int32_t, ContourMaterial> m_contourMaterials;
  std::map<int32_t, double> m_contourThicknesses;
  std::map<int32_t, double> m_nodeMeshSizes;
  std::map<CString, MaterialDef> m_materials;
  std::map<CString, SectionDef> m_sections;
  std::map<int32_t, EdgeAssignment> m_edgeAssignments;

 private:
  // The chain of the figure under construction as a grid kept across the
  // steps of one build (see ChainIndex), and the stamp that any move of a
  // node (MoveNode, an archive load, Clear) advances to invalidate it.
  struct ChainCache {
    int kind = 0;
    int32_t figure = 0;
    uint64_t stamp = 0;
    uint64_t boundaryStamp = ~uint64_t{0};  // when the ids were last compared
    std::vector<int32_t> ids;  // node ids whose sides are in the grid
    bool hasLast = false;
    double lastX = 0, lastY = 0;
    size_t builtAt = 0;  // sides when the grid's cells were laid
    SegmentGrid grid;
    // Box of the nodes whose sides are in the grid (the extent of contour 1
    // while it is built; it also sets the grid's unit when laid).
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  };
  mutable ChainCache m_chainCache;
  // Node positions hashed by cells of 2^-20 (wider than twice the reuse
  // tolerance, so a node within it lies in one of the 3 x 3 cells around a
  // point), for FindNodeAt. Nodes with ids above `indexedUpTo` are added as
  // they appear; entries of removed nodes are skipped by checking the live
  // record; a new stamp starts the index afresh.
  struct NodeCache {
    uint64_t stamp = ~uint64_t{0};
    int32_t indexedUpTo = 0;
    std::unordered_map<uint64_t, std::vector<int32_t>> cells;
  };
  mutable NodeCache m_nodeCache;
  uint64_t m_geometryStamp = 0;
  const SegmentGrid& ChainIndex(int kind, const ModelContour& figure) const;
  // The sides of the closed figures and free edges a build step tests
  // against, kept from step to step of a build like the chain. They change
  // only when an edge, a figure record or a use count does (or a node moves),
  // which every such edit but the step's own new edge marks by advancing
  // m_boundaryStamp. `inside` is the point-in-model index (contour 1 and the
  // holes not being built; `insideMinX` the left end of its sides); `rings`
  // the sides a new edge of a figure of `kind` must not cross.
  // `extent` is contour 1's extent of ModelGeometry, kept while the stamps
  // stay (contour 1's node list grows without a new stamp only while it is
  // being built, and then it is not kept).
  struct BoundaryCache {
    uint64_t insideKey[4] = {~uint64_t{0}, 0, 0, 0};
    SegmentGrid inside;
    uint64_t ringsKey[5] = {~uint64_t{0}, 0, 0, 0, 0};
    SegmentGrid rings;
    uint64_t extentKey[2] = {~uint64_t{0}, 0};
    double extent = 0;
  };
  mutable BoundaryCache m_boundaryCache;
  uint64_t m_boundaryStamp = 0;
  void BoundaryChanged() {
    ++m_boundaryStamp;
    ++m_recordsStamp;
  }
  // Advanced by every change of a node, edge or figure record (BoundaryChanged
  // and a free node's creation); the edit index is kept only while it stays.
  uint64_t m_recordsStamp = 0;

  // The index behind the edit checks of MoveNode, DeleteNode, SetEdgeArc and
  // SetEdgeStraight (ZarpModel2DEditCheck.cpp): a PieceIndex of every edge's
  // pieces (the sides of its polygon; owner the edge id, part the piece's
  // place; also in the row strips) and of every node as a point (owner minus
  // the node id), each node's
  // edges, and each edge's uses by figures (a contour's id, a hole's id
  // negated, once per use). It is laid out once while the model is valid and
  // idle, and the checked edits keep it up to date piece by piece; any other
  // change of the records (a stamp it no longer matches, or a node or edge
  // count that differs) lays it out anew, after a whole Validate.
  struct EditIndex {
    uint64_t stamp = ~uint64_t{0};  // m_recordsStamp when it last matched
    bool valid = false;             // the model was valid then
    bool laid = false;              // the index is laid out (only when valid)
    size_t nodes = 0, edges = 0;    // record counts then
    PieceIndex grid;
    std::unordered_map<int32_t, std::vector<uint32_t>> pieces;  // edge -> grid ids
    std::unordered_map<int32_t, uint32_t> points;               // node -> grid id
    std::unordered_map<int32_t, std::vector<int32_t>> nodeEdges;
    std::unordered_map<int32_t, std::vector<int32_t>> edgeFigures;
  };
  mutable EditIndex m_editIndex;
  // What one checked edit changes, for EditKeepsModelValid.
  struct EditChange;
  // Whether the model is valid and idle with the index laid out for it; lays
  // it out (after a whole Validate) when it is stale. False: the edit takes
  // the whole-model path.
  bool EditIndexReady();
  void IndexEdge(int32_t edge);
  void UnindexEdge(int32_t edge);
  void IndexNode(int32_t node);
  // Marks the index as matching the records as they are now.
  void EditIndexCurrent();
  // Records a whole-model verdict on the records as they are now (the index
  // is laid out at the next edit only if needed), so an edit after a
  // whole-model one validates no more than once.
  void EditVerdictKnown(bool valid);
  // Given a model that was valid before the edit: whether it is valid after
  // it, the verdict of a whole Validate, from what the edit changes.
  bool EditKeepsModelValid(const EditChange& change) const;
  // Whether the point lies in the model (IsInsideModel) as the index and the
  // change describe it.
  bool IndexInsideModel(double x, double y, const EditChange& change) const;
  // After an edit of these edges (moved, bent or straightened) and of
  // `node` (moved; 0 for none) in a model valid before it: enters their new
  // pieces into the index and answers whether the model is still valid.
  bool ReindexAndCheck(const std::vector<int32_t>& edges, int32_t node);
  // Enters the pieces of the edges and the node's point as the records hold
  // them (after an edit is undone).
  void Reindex(const std::vector<int32_t>& edges, int32_t node);
  // The ring pieces (of contour 1 and the holes) of these edges, as a box.
  void AddRingPiecesToBox(const std::vector<int32_t>& edges, double box[4]) const;
  const SegmentGrid& InsideIndex() const;
  // The larger side of the box of contour 1's nodes, freshly computed; 0
  // without contour 1.
  double Contour1Extent() const;
  // The 11 interior points of an arc edge from node 1 to node 2 (empty for a
  // straight edge or a missing node); PolygoniseBoundary reverses them for a
  // backward traversal.
  void ArcInteriorPoints(const ModelEdge& e, std::vector<double>& xs, std::vector<double>& ys) const;
  // The first point of the edge's polygon after its node `from`; false when
  // a node is missing.
  bool EdgeNeighbour(const ModelEdge& e, int32_t from, double* x, double* y) const;
  // The pinch-node rule while a figure is built: whether the passes of the
  // node a new edge leaves (and, when closing, of the first node) conflict
  // with the figure's other passes of that node (PinchNode.h). `candidate`
  // is the edge about to be appended, null when the figure closed by
  // repeating its first node. Scans the node list only for a node used more
  // than once.
  bool NewEdgePinchConflict(const ModelContour& f, const ModelEdge* candidate, bool closing) const;
  // The sides of those rings, freshly polygonised (ring k is the sides' owner).
  std::vector<GridSegment> InsideRingSides() const;
  const SegmentGrid& RingsIndex(int kind) const;
  // The sides a new edge of a figure of `kind` is tested against, the
  // touching ones with owner 1; `except` is left out of the free edges.
  std::vector<GridSegment> RingSides(int kind, int32_t except) const;

  // Cursors, one per iterable collection.
  MapCursor<int32_t> m_nodeCursor, m_edgeCursor, m_contourCursor, m_holeCursor;
  MapCursor<CString> m_loadCaseCursor;
  MapCursor<int32_t> m_nodeSupportCursor, m_edgeSupportCursor;
  MapCursor<int32_t> m_nodeLoadCursor, m_edgeLoadCursor, m_contourLoadCursor;
  MapCursor<int32_t> m_nodeMeshSizeCursor;
  MapCursor<CString> m_materialCursor, m_sectionCursor;
  MapCursor<int32_t> m_edgeAssignmentCursor;

  void ResetAllCursors();
  void NotifyMesh();

  // Lookups: -1 when none.
  int32_t FindNodeAt(double x, double y) const;
  int32_t FindEdgeBetween(int32_t a, int32_t b) const;

  // Removal keeping use counts, supports, mesh sizes and loads consistent.
  // `incident`, when given, lists every edge that ends at the node.
  void RemoveNodeIfUnused(int32_t node, const std::vector<int32_t>* incident = nullptr);
  void RemoveEdgeIfUnused(int32_t edge);
  void RemoveContourRecord(int32_t contour);
  void RemoveHoleRecord(int32_t hole);
  void ReleaseFigure(const ModelContour& figure);
  void DeleteNodesInsideHole(int32_t hole);
  // DeleteNode without the validity test: the path of the internal removals.
  // False (nothing changed) for a missing node or when the edge ids run out.
  // `holders`, when given, lists the figures holding the node (as in
  // EditIndex::edgeFigures), each once per pass of the figure through it,
  // and `incident` every edge ending at it, so that no other figure, list
  // position or edge is searched.
  bool RemoveNodeFromFigures(int32_t node, const std::vector<int32_t>* holders = nullptr,
                             const std::vector<int32_t>* incident = nullptr);
  // DeleteNode through the edit index when the deletion is a plain one (each
  // figure holding the node passes it once, keeps more than three nodes,
  // has no spike there and passes each neighbour once): sets *refused and
  // answers true; false when the deletion needs the whole-model path.
  bool DeleteNodeChecked(int32_t node, bool* refused);
  // Whether DeleteNode must refuse the node's deletion: tried on a copy of
  // the geometry, the deletion makes a valid model invalid, or makes an
  // invalid one a new edge that NewEdgesConflict reports.
  bool DeletionIntroducesFault(int32_t node) const;
  // Whether an edge with an id from `firstNewEdge` on held by a figure has
  // zero length or meets a side where Validate forbids it.
  bool NewEdgesConflict(int32_t firstNewEdge) const;
  // Removes the node from one figure; answers whether the figure went whole.
  // `at` is the node's position in the figure's list when known (else any
  // value: the list is searched).
  bool DetachNodeFromFigure(bool isHole, int32_t figureId, int32_t node, size_t at,
                            const std::vector<int32_t>* incident = nullptr);
  void DropOrphanedContourLoads(int32_t contour);
  bool IsFigureUnderConstruction(bool isHole, int32_t id) const;

  // Load helpers working on 8-bit case names.
  bool DeleteNodeLoadsOfCaseImpl(int32_t node, const CString& loadCase);
  bool DeleteEdgeLoadsOfCaseImpl(int32_t edge, const CString& loadCase);
  bool DeleteContourLoadsOfCaseImpl(int32_t contour, const CString& loadCase);
  // The first position from startIndex on (cyclically) whose node and the
  // next two are not collinear (ModelGeometry's AreCollinear, so the same at
  // every scale); false when none is or the index is outside the node list.
  bool FindContourLoadStart(int32_t contour, int32_t startIndex, int32_t* found) const;
  LoadCase& EnsureLoadCase(const CString& name);
  // A modified load naming another case: its id leaves the old case's list
  // (the case stays) and joins the end of the new one's (created when
  // missing). The same name keeps the id in place.
  void MoveLoadBetweenCases(std::vector<int32_t> LoadCase::*list, int32_t id, const CString& from,
                            const CString& to);
  static void RemoveId(std::vector<int32_t>& list, int32_t id);
  // Erases load `loadId` of `loads` and its id from its case's `list`; false
  // when no such load exists.
  template <class Load>
  bool EraseLoad(std::map<int32_t, Load>& loads, std::vector<int32_t> LoadCase::*list, int32_t loadId);
  // Ids of the loads of `loads` whose `owner` field is `ownerId` in `loadCase`.
  template <class Load>
  static std::vector<int32_t> LoadsOfCase(const std::map<int32_t, Load>& loads, int32_t Load::*owner,
                                          int32_t ownerId, const CString& loadCase);

  // The middle of the edge: of its chord, or of its arc (the centre plus the
  // radius along the chord's normal turned towards the arc). False when a
  // node is missing; a zero chord of an arc gives a point that is not a number.
  bool EdgeMiddle(const ModelEdge& e, double* x, double* y) const;
  HRESULT FindFigureAt(bool holes, double x, double y, LONG* id, VARIANT_BOOL* found);
  HRESULT GetOutline(bool hole, LONG id, VARIANT* outline, VARIANT_BOOL* ok);
};
