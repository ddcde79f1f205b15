/*
 * Cuts a generated element into pieces along the preparation's lines. SplitElementAtLines walks
 * the piece list and offers each piece to each line through ApplyLine. ApplyLine stores the line
 * in the shared MeshPrepExtras state and runs CutPieceAtLine under a TrialScope, so
 * AddElementPiece only records the pieces' points. It checks that record with TrialRepeatsNode
 * and, for a line with a polyline, with a second cut under an AddElemSimulator. Only a cut that
 * stands is replayed through AddElementPiece, which then makes nodes; the trial scope must end
 * before that replay or the pieces would just be recorded again.
 */
#include "mesh/prep/ElementSplitter.h"

#include <algorithm>
#include <utility>

#include "geometry/GeomTolerance.h"
#include "geometry/LocalFrame3D.h"
#include "geometry/Segment3D.h"
#include "mesh/engines/MeshPipelineState.h"
#include "mesh/prep/ElementCutCases.h"
#include "mesh/prep/MeshPrepExtrasState.h"

namespace {

bool HoldsRepeatedNode(const NodePiece& piece) {
  for (std::size_t i = 0; i < piece.size(); ++i)
    for (std::size_t j = i + 1; j < piece.size(); ++j)
      if (piece[i] == piece[j]) return true;
  return false;
}

// Would making the recorded pieces put one node twice into a piece? Points
// are resolved as AddNode would resolve them, in the order it would see them:
// an existing node within the merge distance, else a node made by an earlier
// point of the trial within that distance, else a new node.
bool TrialRepeatsNode(MeshPrepContext& prep, const PointPieceList& trial) {
  const double merge = prep.NodeMergeDistance();
  std::vector<std::pair<Point3D, std::int32_t>> made;
  // Nodes a trial would make get negative ids (-1, -2, ...), so they never equal a real 1-based
  // node number or the 0 that FindNode answers for no node.
  std::int32_t next = -1;
  const auto resolve = [&](const Point3D& p) {
    // Example: two points within the merge distance of each other and near no existing node: the
    // first becomes -1, the second finds it in made and also resolves to -1, so a piece holding
    // both repeats a node.
    if (const std::int32_t n = prep.FindNode(p)) return n;
    for (const auto& [q, id] : made)
      if (q.Distance(p) <= merge) return id;
    made.emplace_back(p, next);
    return next--;
  };
  for (const std::vector<Point3D>& points : trial) {
    NodePiece ids;
    for (const Point3D& p : points) ids.push_back(resolve(p));
    if (HoldsRepeatedNode(ids)) return true;
  }
  return false;
}

// Records the pieces of AddElementPiece instead of making them, for its
// lifetime.
class TrialScope {
 public:
  // The pointer is cleared on destruction, also when the cut throws, so later AddElementPiece
  // calls make nodes again.
  explicit TrialScope(PointPieceList& trial) { MeshPrepExtras().trial = &trial; }
  ~TrialScope() { MeshPrepExtras().trial = nullptr; }
  TrialScope(const TrialScope&) = delete;
  TrialScope& operator=(const TrialScope&) = delete;
};

// Precondition: points is not empty. The box grows by the tolerance on each side so a line that
// only touches the piece's edge survives the quick reject in CutPieceCases.
Rect2D WidenedBox(const std::vector<Point3D>& points) {
  Rect2D box(points[0].x, points[0].y, points[0].x, points[0].y);
  for (const Point3D& p : points) {
    box.xmin = std::min(box.xmin, p.x);
    box.ymin = std::min(box.ymin, p.y);
    box.xmax = std::max(box.xmax, p.x);
    box.ymax = std::max(box.ymax, p.y);
  }
  const double tol = GetGeomTolerance();
  return {box.xmin - tol, box.ymin - tol, box.xmax + tol, box.ymax + tol};
}

Point3D Mid(const Point3D& a, const Point3D& b) { return (a + b) * 0.5; }

int CutPieceCases(MeshPrepContext& prep, NodePieceList& pieces, const std::vector<Point3D>& piece, const Point3D& a,
                  const Point3D& b, const Rect2D& box) {
  // Quick reject: both line ends lie beyond the same side of the box, so the segment cannot meet
  // the piece.
  if ((a.x < box.xmin && b.x < box.xmin) || (a.x > box.xmax && b.x > box.xmax) ||
      (a.y < box.ymin && b.y < box.ymin) || (a.y > box.ymax && b.y > box.ymax))
    return 0;
  const auto P = [&](std::size_t i) { return piece[i].XY(); };
  const Point2D A = a.XY(), B = b.XY();
  switch (piece.size()) {
    // Quadratic pieces are passed by their corners only, with the flag set; linear pieces by all
    // their points.
    case 3: return CutTriangle({prep, pieces, false}, P(0), P(1), P(2), A, B) ? 1 : 0;
    case 6: return CutTriangle({prep, pieces, true}, P(0), P(2), P(4), A, B) ? 1 : 0;
    case 4: return CutQuadrilateral({prep, pieces, false}, P(0), P(1), P(2), P(3), A, B) ? 1 : 0;
    case 8: return CutQuadrilateral({prep, pieces, true}, P(0), P(2), P(4), P(6), A, B) ? 1 : 0;
    default: return 0;
  }
}

int CutPieceFan(MeshPrepContext& prep, NodePieceList& pieces, const std::vector<Point3D>& piece, const Point3D& a,
                const Point3D& b) {
  std::vector<Point3D> polygon;
  if (piece.size() == 6) polygon = {piece[0], piece[2], piece[4]};
  else polygon = piece;

  // Insert the crossings; the edge that starts at an inserted point lies on
  // the line from there and cannot cross it, so it is stepped over.
  std::size_t last = polygon.size();
  // Example: triangle v0, v1, v2 crossed on v0-v1 and v2-v0 becomes v0, x0, v1, v2, x1, with last
  // at index 4.
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    Point3D x;
    if (SegmentsCross3D(polygon[i], polygon[(i + 1) % polygon.size()], a, b, &x)) {
      polygon.insert(polygon.begin() + static_cast<std::ptrdiff_t>(i) + 1, x);
      last = ++i;
    }
  }
  // Only triangles (3 or 6 points) with at least one crossing go on to the fan; otherwise nothing
  // is made.
  if (last == polygon.size() || (piece.size() != 3 && piece.size() != 6)) return 0;

  int answer = 0;
  const std::size_t m = polygon.size();
  const Point3D& x = polygon[last];
  // The fan pairs consecutive vertices after the last crossing, m - 2 triangles; in the example (m
  // 5, x = x1) they are x1 v0 x0, x1 x0 v1 and x1 v1 v2. Triangles that fail IsPieceShapeValid are
  // skipped.
  for (std::size_t s = 1; s + 1 < m; ++s) {
    const Point3D& p = polygon[(last + s) % m];
    const Point3D& q = polygon[(last + s + 1) % m];
    std::vector<Point3D> triangle;
    // Mid-side points are the midpoints of the new straight edges; the original mid-side nodes are
    // not reused.
    if (piece.size() == 6) triangle = {x, Mid(x, p), p, Mid(p, q), q, Mid(q, x)};
    else triangle = {x, p, q};
    if (!IsPieceShapeValid(triangle)) continue;
    AddElementPiece(prep, pieces, triangle);
    answer = 1;
  }
  return answer;
}

// Fills points with the piece's node coordinates; false when one cannot be
// read.
bool ReadPiece(MeshPrepContext& prep, const NodePiece& piece, std::vector<Point3D>& points) {
  // On failure points is left partly filled; callers skip the piece then.
  points.resize(piece.size());
  for (std::size_t i = 0; i < piece.size(); ++i)
    if (!prep.GetNode(piece[i], points[i])) return false;
  return true;
}

// Tries line against piece i (its points and box); makes the cut when it
// stands. True when piece i was replaced by the cut's pieces (removed from the
// list, the new pieces appended).
bool ApplyLine(MeshPrepContext& prep, NodePieceList& pieces, std::size_t i, const std::vector<Point3D>& points,
               const Rect2D& box, const UserEleData& line, const std::vector<Point3D>* polyline) {
  MeshPrepExtrasState& state = MeshPrepExtras();
  Point3D start, end;
  // A line whose end node cannot be read is skipped for this piece.
  if (!prep.GetNode(line.first, start) || !prep.GetNode(line.second, end)) return false;
  // The line is stored before the trial so that AddElementPiece can hand it to the structure on
  // replay; lineMapped is reset because the ends stored here are plane coordinates.
  state.lineActive = 1;
  state.lineMapped = 0;
  state.line.lineStart = start;
  state.line.lineEnd = end;
  state.line.record = line;

  // The trial cuts a one-piece copy, so pieces stays unchanged until the cut is known to stand.
  NodePieceList scratch{pieces[i]};
  PointPieceList trial;
  int r;
  {
    const TrialScope scope(trial);
    r = CutPieceAtLine(prep, scratch, points, start, end, box);
  }
  // A cut stands only when it answered non-zero, recorded at least one piece and no recorded piece
  // would hold one node twice.
  bool stands = r != 0 && !trial.empty() && !TrialRepeatsNode(prep, trial);
  if (stands && polyline != nullptr && polyline->size() > 1) {
    // The straight cut stands only when a piece of the line's polyline cuts
    // the element as well.
    const AddElemSimulator simulator;
    bool cuts = false;
    for (std::size_t k = 0; k + 1 < polyline->size() && !cuts; ++k) {
      const Point3D from = prep.ContourToPlane((*polyline)[k]);
      const Point3D to = prep.ContourToPlane((*polyline)[k + 1]);
      cuts = CutPieceAtLine(prep, scratch, points, from, to, box) != 0;
    }
    stands = cuts;
  }
  if (stands) {
    const std::size_t before = pieces.size();
    // Replaying makes the nodes for real; the new pieces land from index before on.
    for (const std::vector<Point3D>& piecePoints : trial) AddElementPiece(prep, pieces, piecePoints);
    // The trial resolves nodes as the structure does; should the structure
    // still merge differently, the pieces are dropped (their nodes stay).
    const bool bad = std::any_of(pieces.begin() + static_cast<std::ptrdiff_t>(before), pieces.end(),
                                 [](const NodePiece& p) {
                                   // A 0 is a point for which AddNode made no node.
                                   return HoldsRepeatedNode(p) || std::find(p.begin(), p.end(), 0) != p.end();
                                 });
    if (!bad) {
      // Erasing piece i shifts the appended pieces down by one; the caller keeps i and so visits
      // whatever piece now sits there.
      pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
    pieces.resize(before);
  }
  state.lineActive = 0;
  return false;
}

}  // namespace

int ElementTypeNodeCount(std::int16_t type) {
  switch (type) {
    case -1: return 1;
    case 0: return 2;
    case 1: return 6;
    case 2: return 8;
    case 3: return 3;
    case 4: return 4;
    default: return 0;
  }
}

int SplitElementAtLines(MeshPrepContext& prep, NodePieceList& pieces, const std::int32_t* nodes, std::int16_t type) {
  // No nodes, or a one-node element of type -1: nothing to cut, success.
  if (nodes == nullptr || type == -1) return 1;
  if (const int n = ElementTypeNodeCount(type); n > 0) pieces.assign(1, NodePiece(nodes, nodes + n));

  const bool coons = prep.Options().method == QUARN_METHOD_COONS;
  const std::vector<UserEleData>* lists[3] = {&prep.userLinePieces, &prep.userLines, &prep.holeBoundarySegments};
  std::vector<Point3D> points;
  int cuts = 0;
  for (std::size_t i = 0; i < pieces.size();) {
    // Only the original element, before any cut, can make the whole call fail; later unreadable
    // pieces are passed over.
    const bool first = cuts == 0 && i == 0;
    if (!ReadPiece(prep, pieces[i], points) || points.empty()) {
      if (first) return 0;
      ++i;
      continue;
    }
    if (first && !IsPieceShapeValid(points)) return 0;
    // Checked after reading, so the pieces left once the limit is hit stay uncut.
    if (cuts >= kMaxCutsPerElement) break;

    const Rect2D box = WidenedBox(points);
    bool replaced = false;
    // The first line that replaces the piece ends both loops; holeBoundarySegments (k 2) is tried
    // only under the Coons method.
    for (int k = 0; k < 3 && !replaced; ++k) {
      if (k == 2 && !coons) break;
      const std::vector<UserEleData>& lines = *lists[k];
      for (std::size_t j = 0; j < lines.size() && !replaced; ++j) {
        // Only userLines has polylines, matched by index j.
        const std::vector<Point3D>* polyline =
            k == 1 && j < prep.userLinePoints.size() ? &prep.userLinePoints[j] : nullptr;
        replaced = ApplyLine(prep, pieces, i, points, box, lines[j], polyline);
      }
    }
    // Example: a triangle cut into three leaves the three new pieces with i still 0, and each is
    // tried against every line again.
    if (replaced) ++cuts;
    else ++i;
  }
  return 1;
}

int CutPieceAtLine(MeshPrepContext& prep, NodePieceList& pieces, const std::vector<Point3D>& piece, const Point3D& a,
                   const Point3D& b, const Rect2D& box) {
  if (MeshPipeline().elementCutSwitch == 0) return CutPieceCases(prep, pieces, piece, a, b, box);
  return CutPieceFan(prep, pieces, piece, a, b);
}

int AddElementPiece(MeshPrepContext& prep, NodePieceList& pieces, const std::vector<Point3D>& points) {
  MeshPrepExtrasState& state = MeshPrepExtras();
  // Simulation is checked first, so under a simulator nothing is recorded either.
  if (state.simulate) return 1;
  if (state.trial != nullptr) {
    state.trial->push_back(points);
    return 1;
  }
  NodePiece piece;
  piece.reserve(points.size());
  ExtStructureInterface* structure = prep.Structure();
  for (const Point3D& p : points) {
    // Points already on the contour are not reported to the structure.
    if (state.lineActive != 0 && structure != nullptr && !prep.IsPointOnContour(prep.PlaneToContour(p))) {
      // The line ends are mapped at the first reported point only; lineMapped stops a second
      // mapping from moving them again.
      if (state.lineMapped == 0) {
        state.line.lineStart = prep.PlaneToContour(state.line.lineStart);
        state.line.lineEnd = prep.PlaneToContour(state.line.lineEnd);
        state.lineMapped = 1;
      }
      Point3D answer;
      structure->TransformPoint(&answer, p, &state.line);
    }
    // AddNode may answer 0 or an existing node; ApplyLine rejects pieces that end up holding 0 or
    // one node twice.
    piece.push_back(prep.AddNode(p));
  }
  pieces.push_back(std::move(piece));
  return 1;
}

bool IsPieceShapeValid(const std::vector<Point3D>& points) {
  const double tol = GetGeomTolerance();
  for (std::size_t i = 0; i < points.size(); ++i)
    for (std::size_t j = i + 1; j < points.size(); ++j)
      if (points[i].Distance(points[j]) < tol) return false;
  const auto frame = [&](std::size_t o, std::size_t x, std::size_t xy) {
    return LocalFrame3D(points[o], points[x], points[xy]).IsValid();
  };
  // Quadratic pieces are judged by their corners alone.
  switch (points.size()) {
    case 3: return frame(0, 1, 2);
    case 4: return frame(0, 1, 2) && frame(1, 2, 3);
    case 6: return frame(0, 2, 4);
    case 8: return frame(0, 2, 4) && frame(2, 4, 6);
    default: return true;
  }
}

std::int32_t SetElementCutMode(std::int32_t mode) { return SetElementCutSwitch(mode); }

AddElemSimulator::AddElemSimulator() { MeshPrepExtras().simulate = true; }

// Clears rather than restores the flag, so an inner simulator ending would stop an outer one's
// simulation.
AddElemSimulator::~AddElemSimulator() { MeshPrepExtras().simulate = false; }
