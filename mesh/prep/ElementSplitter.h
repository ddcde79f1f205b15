#pragma once
// Cutting generated elements at the user lines of the preparation, so that
// the mesh gets element edges along those lines.
//
// The bridge's add-element callback hands every generated element to
// SplitElementAtLines, which answers the pieces (node-number lists) to emit
// in its place. One piece is cut at one line by CutPieceAtLine, in the mode of
// the pipeline's element-cut switch (MeshPipelineState::elementCutSwitch, set
// by SetElementCutSwitch or SetElementCutMode): 0 cuts triangles and
// quadrilaterals by the case tables (ElementCutCases.h), any other value
// inserts the crossing points into the piece's outline and fans triangles
// from the last one. New pieces become node lists through AddElementPiece,
// the only place where nodes are made.
//
// Every cut is tried first: its pieces are recorded by their points and made
// only when the cut stands (it adds pieces, no piece would hold one node
// twice, and a line with stored intermediate points also cuts the element
// along one of that polyline's pieces). A cut that is refused therefore makes
// no node.
//
// All coordinates are the plane coordinates of the meshing. Nothing is
// reported: lines whose end nodes cannot be read are skipped, refused cuts
// leave the piece as it was. Process-wide state; one meshing at a time.

#include <cstdint>
#include <vector>

#include "geometry/Point3D.h"
#include "geometry/Rect2D.h"
#include "mesh/prep/MeshPrepContext.h"

// At most this many cuts are made in one element; the pieces left then are
// kept as they are (a guard against a line that keeps cutting its own pieces).
inline constexpr int kMaxCutsPerElement = 4096;

// Node count of an element type code: 0 gives 2, 1 gives 6, 2 gives 8, 3
// gives 3, 4 gives 4, -1 gives 1; any other code 0.
int ElementTypeNodeCount(std::int16_t type);

// Cuts the element whose node numbers are nodes (type: an element type code)
// at the preparation's user lines: first every line of userLinePieces, then
// of userLines, then, for the Coons method only, of holeBoundarySegments.
// Each piece is tried against the lines in that order until one cuts it; the
// pieces a cut makes are appended and visited in their turn.
//   - nodes null, or type -1: answers 1, pieces untouched;
//   - a type with a node count: pieces first becomes the single piece of the
//     element's nodes;
//   - any other type: the pieces the caller put in the list are cut.
// Answers 1, or 0 when the element is not a valid shape (IsPieceShapeValid)
// or one of its nodes cannot be read; pieces then holds the element uncut.
// A later piece with a node that cannot be read is kept uncut.
int SplitElementAtLines(MeshPrepContext& prep, NodePieceList& pieces, const std::int32_t* nodes, std::int16_t type);

// Cuts the piece whose points are piece at the line a-b; box is the piece's
// x, y bounds (widened by the tolerance). Answers non-zero when the piece was
// handled by a cut (pieces may have been appended), 0 when the line misses it
// or no case applies.
//   Case mode: 3 points are a triangle, 6 a quadratic triangle (corners 0, 2,
//   4), 4 a quadrilateral, 8 a quadratic one (corners 0, 2, 4, 6); any other
//   count answers 0, as does a line whose ends both lie beyond one side of
//   the box.
//   Fan mode: the proper crossings of the outline (the corners of a quadratic
//   piece) with the line are inserted; a triangle with a crossing becomes a
//   fan of triangles about the last crossing point (quadratic triangles for a
//   6-point piece); quadrilaterals are not cut.
int CutPieceAtLine(MeshPrepContext& prep, NodePieceList& pieces, const std::vector<Point3D>& piece, const Point3D& a,
                   const Point3D& b, const Rect2D& box);

// Makes one node per point (merged with an existing node within the merge
// distance) and appends the piece; always 1. While a user line is being
// applied, the structure is told of every point that does not lie on the
// contour: its TransformPoint receives the point and the line
// (UserLineNodeContext, ends in contour coordinates); the answer is not
// used. Under an AddElemSimulator nothing is made or appended.
int AddElementPiece(MeshPrepContext& prep, NodePieceList& pieces, const std::vector<Point3D>& points);

// False when two points lie closer than the geometric tolerance, or when the
// corners are collinear (frames through points 0, 1, 2 for 3 points; 0, 1, 2
// and 1, 2, 3 for 4; 0, 2, 4 for 6; 0, 2, 4 and 2, 4, 6 for 8). Other counts
// pass after the distance test.
bool IsPieceShapeValid(const std::vector<Point3D>& points);

// Stores mode in the element-cut switch (0 cut cases, any other value fan;
// 1 at load) and answers it, as SetElementCutSwitch does. The mesher sets 0
// before every meshing.
std::int32_t SetElementCutMode(std::int32_t mode);

// While one lives, AddElementPiece makes and appends nothing, so a cut can be
// tried for its answer alone. Its end clears the flag (it does not restore an
// earlier value): simulators must not nest.
class AddElemSimulator {
 public:
  AddElemSimulator();
  virtual ~AddElemSimulator();
  AddElemSimulator(const AddElemSimulator&) = delete;
  AddElemSimulator& operator=(const AddElemSimulator&) = delete;
};
