// MH_Mesher: one constrained Delaunay triangulation with quality refinement of
// a planar set of vertices, segments and hole points.
//
// Built from published algorithms:
//  - Delaunay triangulation by Guibas and Stolfi's divide and conquer with
//    Dwyer's alternating cuts (MH_Triangulate.cpp);
//  - incremental insertion with Lawson's flips, jump-and-walk point location
//    with random samples (Mücke, Saias, Zhu), vertex deletion and the undo of
//    an insertion (MH_Insertion.cpp);
//  - segment insertion by recursive splitting (conforming) or by flips
//    (constrained), and carving of concavities and holes (MH_Segments.cpp);
//  - Ruppert's refinement with diametral-lens encroachment, concentric-shell
//    segment splitting, Üngör's off-centres and the Miller-Pav-Walkington rule
//    for small input angles, driven by 4096 priority queues (MH_Refine.cpp);
//  - Shewchuk's adaptive exact orientation and in-circle predicates behind a
//    floating-point filter (MH_Predicates.h).
//
// Use (one mesher per attempt; no operation resets it for a second input):
//  1. Construct, then write the switches (public members below): SplitSeg,
//     FixedArea, NoBisect, SteinerLeft, quantum, or ApplyConfig(); and the
//     quality bounds with their derived limits through Configure().
//  2. Feed: vertexPool->Alloc() per input node, set x, y, mark 1 and
//     nodeIndex. With at least three vertices: SetBoundingBox(), then
//     TriangulateVertices() and BuildVertexMap().
//  3. insertsegment(e1, e2, 0) for each input segment whose ends differ.
//  4. RemoveUnwantedTriangles(holes, count).
//  5. RefineQuality() for a quality mesh.
//  6. Read the result: walk trianglePool and subsegPool by index (skipping
//     free items), each live triangle's vertices, IsMarkedForRemoval() and
//     HasErrAngle(); each vertex's type and nodeIndex.
//  7. Delete.
//
// Failure: internal errors, precision failures, a spent point budget,
// exhausted storage, recursion deeper than the depth guards and a failed
// debug check end the attempt by throwing MH_Abort (MH_Abort.h) with its
// reason and place; the mesher is then only deleted. Cheap invariant checks
// are always on; the expensive ones run with debugChecks. Everything it
// computes as a coordinate is rounded to quantum; coordinate equality uses
// MH_NearlyEqual (relative 1e-12) or, for a computed point, rounding
// distance; the predicates are exact.
//
// A mesher holds all the state of its meshing (pools, queues, counters, its
// random indices, a copy of the process settings) and is used by one thread
// at a time; meshers share only the exact arithmetic's constants, set up
// once per process (std::call_once) and read-only after.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include "mesh/delaunay/MH_Abort.h"
#include "mesh/delaunay/MH_Config.h"
#include "mesh/delaunay/MH_DepthGuard.h"
#include "mesh/delaunay/MH_Diagnostics.h"
#include "mesh/delaunay/MH_Handles.h"
#include "mesh/delaunay/MH_Pools.h"
#include "mesh/delaunay/MH_Predicates.h"

// Point location results.
enum class MH_LocateResult : int16_t {
  NoLocation = 0,      // the start handle had no origin or destination
  InsideTriangle = 1,  // strictly inside the handle's triangle
  OnEdge = 2,          // on the handle's edge
  OnVertex = 3,        // the handle's origin is the point
  OutsideMesh = 4,     // the walk left the triangulation (or met a subsegment)
};

// Vertex insertion results.
enum class MH_InsertResult : int16_t {
  Inserted = 1,
  EncroachesSubseg = 2,  // inserted; an encroached subsegment was queued
  OnSubsegment = 3,      // not inserted: on a subsegment (handle is that edge)
  DuplicateVertex = 4,   // not inserted: the handle's origin is already there
};

// Directions of finddirection.
enum class MH_Direction : int16_t {
  Inside = 1,          // the handle's triangle contains the direction
  CollinearLeft = 2,   // the point is on the line of origin and apex
  CollinearRight = 3,  // the point is on the line of origin and destination
};

// A hole point for carving; only kind 4 is used (the driver's node kind).
struct MH_HolePoint {
  double x = 0.0;
  double y = 0.0;
  int16_t kind = 4;
};

// Number of bad-triangle priority queues.
inline constexpr int MH_QueueCount = 4096;

class MH_Mesher {
 public:
  // Creates the seven pools, the dummy triangle and subsegment and the
  // queues; sets up the exact arithmetic once per process; opens the trace
  // when the monitor bit 2 is set and a monitor directory is configured
  // (MH_Config.h). Throws std::bad_alloc only when the pools themselves
  // cannot be created.
  MH_Mesher();
  // The same, with the given process settings instead of a copy of the
  // global record (a driver hands its own copy to each of its meshers).
  explicit MH_Mesher(const MH_Config& settings);
  // Closes the trace and destroys the pools (without walking the
  // triangulation, so it is safe after an abort).
  ~MH_Mesher();
  MH_Mesher(const MH_Mesher&) = delete;
  MH_Mesher& operator=(const MH_Mesher&) = delete;

  // false and nothing changed when the process settings are not enabled;
  // otherwise copies MinAngle, ErrAngle, MinAreaCoef, Dwyer, NoBisect,
  // SplitSeg, SteinerLeft, ConformDel and FixedArea from it and answers true.
  bool ApplyConfig();
  // The quality bounds and every limit derived from them, in one call:
  // MinAngle = minAngle (degrees), maxArea, ErrAngle = errAngle (degrees),
  // MinAreaCoef = minAreaCoef; then minArea = maxArea MinAreaCoef,
  // minAngleCos2 = c^2 and errAngleCos2 = cos^2(ErrAngle) with
  // c = cos(MinAngle), and offCentreFactor = 0.475 sqrt((1 + c) / (1 - c)),
  // 0 when c is within 1e-20 of 1 (no smallest angle: circumcentres only).
  void Configure(double minAngle, double maxArea, double errAngle = 10.0, double minAreaCoef = 1e-7);
  // The box of the input vertices; hole points outside it are ignored.
  void SetBoundingBox(double xMin, double xMax, double yMin, double yMax);
  // Triangle / subsegment dumps into the trace (nothing when it is closed).
  void TraceTriangle(const MH_OTri& h) {
    if (trace.IsOpen()) trace.Triangle(h, dummyTri);
  }
  void TraceSubsegment(const MH_OSub& s) {
    if (trace.IsOpen()) trace.Subsegment(s, dummyTri, dummySub);
  }
  // printf-style line into the trace (nothing while it is closed).
  void Trace(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    if (!trace.IsOpen()) return;
    va_list args;
    va_start(args, format);
    trace.LineV(format, args);
    va_end(args);
  }

  // Ends the attempt: writes the abort into the trace and throws it.
  [[noreturn]] void Fail(MH_AbortReason reason, const char* where,
                         double x = std::numeric_limits<double>::quiet_NaN(),
                         double y = std::numeric_limits<double>::quiet_NaN());
  // With debugChecks set, the expensive checks after a step: MH_CheckMesh of
  // the whole triangulation; a fault ends the attempt (CheckFailed, at the
  // fault's first coordinates). Nothing without debugChecks.
  void CheckStep(const char* step);

  // --- triangulation and vertex insertion -------------------------------

  // Sets every vertex's adjTri to an edge of a triangle whose origin it is.
  int32_t BuildVertexMap();
  // Orientation of a, b, c: positive counter-clockwise, negative clockwise,
  // 0 collinear (exact in sign); 0 when any vertex is null.
  double OrientationTest(const MH_Vertex* a, const MH_Vertex* b, const MH_Vertex* c);
  // Positive when d lies inside the circle through the counter-clockwise
  // a, b, c, negative outside, 0 on it (exact in sign).
  double InCircleTest(const MH_Vertex* a, const MH_Vertex* b, const MH_Vertex* c,
                      const MH_Vertex* d);
  // Point location by jump and walk (Mücke, Saias, Zhu): starts from the
  // closest origin among h's (when h names a triangle), the last located
  // edge and about the cube root of the triangle count of random samples
  // (this meshing's random indices), then walks (SearchPoint, not stopping
  // at subsegments). h (in and out) gets the edge found. Results:
  // OnVertex (h's origin is p, by MH_NearlyEqual in both coordinates),
  // OnEdge (p on h's edge), InsideTriangle, OutsideMesh (the walk left the
  // triangulation at h's edge, or p lies beyond the hull edge h it would
  // start from: outside the convex hull), NoLocation (no start edge with two
  // ends).
  MH_LocateResult FindTriangleNear(const MH_Vertex* p, MH_OTri& h);
  // Straight walk towards p from h, p left of h's edge: through the
  // triangles, moving across the edge that separates the apex side from p
  // (towards p by a dot product where both do). Results as for
  // FindTriangleNear; with stopAtSubseg the walk stops before crossing a
  // subsegment, with OutsideMesh and h on it; a step into outer space or
  // into a triangle that is not live is OutsideMesh with h on the edge left
  // by. NoLocation, h unchanged, when h is not a live triangle. A walk
  // longer than the triangle count ends the attempt (Inconsistent).
  MH_LocateResult SearchPoint(const MH_Vertex* p, MH_OTri& h, int16_t stopAtSubseg);
  // Turns h about its origin until p lies in the wedge of h's triangle:
  // Inside, or CollinearLeft / CollinearRight when p lies on the line of the
  // origin and the apex / destination (relative 1e-6 of the triangle's
  // area, exactly 0 for tiny triangles). Turning into outer space, or more
  // turns than triangles, ends the attempt (Inconsistent).
  MH_Direction finddirection(MH_OTri& h, const MH_Vertex* p);
  // Inserts v (Lawson): locates it from h (split given: on split's edge h;
  // h the dummy triangle: FindTriangleNear; else SearchPoint stopping at
  // subsegments), splits the triangle in three or the edge's two triangles
  // in four, then flips the edges opposite v that are not locally Delaunay
  // (never a subsegment), sweeping counter-clockwise around v.
  //   v: the new vertex (its coordinates are final); h (in and out): the
  //   start edge, and on return an edge whose origin is v, or for
  //   DuplicateVertex / OnSubsegment the vertex or subsegment found;
  //   split: the subsegment v divides (its two halves keep the segment's
  //   ends and mark), or null; segmentFlaws: test the subsegments facing v
  //   for encroachment and queue them (NoBisect allowing); triangleFlaws:
  //   queue the bad triangles around v once the insertion is known to stay
  //   (a free vertex that encroaches is withdrawn by its caller, and its
  //   triangles are not queued).
  // Results: Inserted; EncroachesSubseg (inserted, a subsegment facing v
  // is encroached); OnSubsegment (not inserted: v lies on, or within
  // rounding of, a subsegment; h names it and it is queued when allowed);
  // DuplicateVertex (not inserted: a vertex within a few quanta is there).
  // With the quality phase on, the insertion is recorded on the flip stack
  // (UndoFlips). Ends the attempt when v cannot be located (Inconsistent),
  // when a split point has no representable place strictly inside both
  // triangles of its edge (Precision), on exhausted storage, and, with
  // debugChecks, on a triangle turned clockwise (CheckFailed).
  MH_InsertResult insertvertex(MH_Vertex* v, MH_OTri& h, const MH_OSub* split,
                               int16_t segmentFlaws, int16_t triangleFlaws);
  // Replaces edge h by the other diagonal of its quadrilateral / the inverse.
  void flip(MH_OTri& h);
  void unflip(MH_OTri& h);
  // Undoes the last insertion recorded on the flip stack, newest record
  // first: each flip is unflipped, and the split triangle (or edge) is
  // merged back, its new triangles killed and the hull count restored. The
  // vertex itself stays allocated (its caller releases it).
  void UndoFlips();
  // Removes the interior vertex at h's origin and re-triangulates its cavity.
  void deletevertex(MH_OTri& h);
  void TriangulateInteriorPolygon(const MH_OTri& first, MH_OTri& last, uint32_t edgeCount,
                                  int16_t doFlip, int16_t triangleFlaws);

  // --- forming the triangulation ------------------------------------------

  // Sorts, de-duplicates and triangulates every vertex of vertexPool; returns
  // the number of hull edges, 0 when no triangulation was formed (fewer than
  // two distinct vertices, or a coordinate that is not finite or exceeds
  // 1e75 in magnitude); the abort StorageExhausted when the working array
  // could not be had. Without a triangulation the later steps (segments,
  // carving, refinement) do nothing. hullEdgeCount gets the full count; the result saturates at
  // 32767. Near duplicates (MH_NearlyEqual in both coordinates) get type 5.
  //
  // The vertices are arranged within the pool in the order the divide and
  // conquer reads them (duplicates last) unless a vertex was released
  // before or there is no room for the work. A vertex pointer taken before
  // the call may thus name another vertex afterwards: callers find their
  // vertices again by nodeIndex, which moves with its vertex.
  int16_t TriangulateVertices();
  // Triangulates the n vertices at positions first .. first + n - 1 of the
  // arranged order (at(i) gives the vertex at position i) by Guibas and
  // Stolfi's divide and conquer; farLeft / farRight: the hull edges at its
  // leftmost and rightmost vertex.
  template <class At>
  void DivideAndTriangulate(At at, uint32_t first, uint32_t n, int16_t axis, MH_OTri& farLeft, MH_OTri& farRight);
  // Merges two triangulations separated along axis (0: the left one's
  // vertices precede the right one's in (x, y) order; 1: with Dwyer's cuts,
  // one below the other) into one: finds the lower common tangent of the
  // hulls, then knits upwards, each step adding the Delaunay triangle on the
  // base edge from the left or right candidate (exact in-circle tests)
  // and deleting the candidate edges that fail. farLeft / innerLeft and
  // innerRight / farRight (in and out): the hull edges at the extreme
  // vertices of the two parts, and on return of the merged one.
  void JoinTriangulations(MH_OTri& farLeft, MH_OTri& innerLeft, MH_OTri& innerRight,
                          MH_OTri& farRight, int16_t axis);
  int16_t RemoveGhostTriangles(const MH_OTri& start);

  // --- segments and carving ---------------------------------------------------

  // Inserts the segment e1-e2 (two vertices of the triangulation) with mark;
  // nothing when the ends coincide (MH_NearlyEqual); a null end, or an end
  // that the triangulation does not hold, ends the attempt (the abort).
  void insertsegment(MH_Vertex* e1, MH_Vertex* e2, int16_t mark);
  // true when the rest of the segment from h's origin to e2 is in, false
  // when blocked by an unconstrained edge.
  bool WalkSegment(MH_OTri& h, MH_Vertex* e2, int16_t mark);
  void conformingedge(MH_Vertex* e1, MH_Vertex* e2, int16_t mark);
  // Forces the segment from start's origin e1 to e2 in by flipping the
  // edges it crosses (a constrained triangulation), restoring the Delaunay
  // property on both sides behind it (RestoreDelaunayFlips). A vertex on the
  // segment, or within rounding of it, or a crossed subsegment (split at the
  // crossing, segmentintersection) ends this pass: the rest is walked
  // (WalkSegment) or forced again from there. Ends the attempt beyond the
  // recursion guard.
  void ForceSegmentByFlips(const MH_OTri& start, MH_Vertex* e2, int16_t mark);
  void RestoreDelaunayFlips(MH_OTri& h, int16_t leftSide);
  // Splits splitSub where the segment from splitTri's apex (e1) to e2
  // crosses it (the crossing rounded to quantum becomes a type-1 vertex with
  // the crossed subsegment's mark, and both crossed segments now end there),
  // and leaves splitTri with origin the new vertex and destination e1;
  // returns false. When the crossing falls on an end of the subsegment
  // (MH_NearlyEqual), the edge from e1 to that end gets a subsegment with
  // mark, the flips' leftovers are made Delaunay again, splitTri's origin is
  // that end, and it returns true. Ends the attempt for parallel segments or
  // a lost edge (Inconsistent), and for a crossing on e1 itself (Precision).
  bool segmentintersection(MH_OTri& splitTri, const MH_OSub& splitSub, MH_Vertex* e2,
                              int16_t mark);
  void AddSubsegment(const MH_OTri& h, int16_t mark);
  void MarkConcavities();
  // Carves the unprotected hull (hull triangles whose hull edge carries no
  // subsegment, MarkConcavities), and the regions around the hole points of
  // kind 4 inside the bounding box, each up to the subsegments
  // (DeleteMarkedTriangles). With debugChecks, MH_CheckMesh follows.
  void RemoveUnwantedTriangles(const MH_HolePoint* holes, uint32_t count);
  // The triangle a hole point carves from: true, with h on it, when point
  // location finds p inside a live triangle, on its edge or at its origin;
  // false for a point outside the triangulation or not located.
  bool HoleTriangle(const MH_Vertex* p, MH_OTri& h);
  // Carves the triangles of the carving list (each marked for removal):
  // spreads the marks to every neighbour not behind a subsegment, deletes
  // the subsegments between two removed triangles or facing outer space
  // (unlinking them from their segment's neighbours), keeps the others as
  // the new boundary (mark 1 where they had none), gives type 5 to vertices
  // left without triangles, kills the triangles, adjusts the hull count and
  // points the dummy triangle at a remaining hull edge. Clears the list.
  void DeleteMarkedTriangles();
  void SpreadAndClearMarks(double a, double b);

  // --- quality refinement ---------------------------------------------------

  // Ruppert's refinement: splits the encroached subsegments, then (with
  // MinAngle > 0 or FixedArea) takes the bad triangles (IsBadTriangle)
  // shortest edge first and splits each at its off-centre or circumcentre
  // (SplitAtCircumcentre); a point that would encroach a subsegment is
  // withdrawn and the subsegment split instead (splitencsegs). Stops when no
  // bad triangle is left or the point budget SteinerLeft is spent (then bad
  // triangles may remain: IsBadTriangle tells them). Terminates for minimum
  // angles up to about 28 degrees; small input angles are left by the
  // Miller-Pav-Walkington rule. With debugChecks, MH_CheckMesh follows.
  void RefineQuality();
  // 0 not encroached, 1 from s's side, 2 from the other side, 3 both.
  int16_t TestSubsegEncroached(const MH_OSub& s);
  void TestAllSubsegs();
  // Splits the queued encroached subsegments, first in first out, those the
  // splits queue included, while the point budget lasts: a stale record
  // (its subsegment changed) is dropped; Chew's rule first deletes the
  // refinement vertices inside the diametral circle (not with ConformDel
  // or at a corner with another segment); the split point is the midpoint,
  // or a power of two along the segment where another segment meets an end
  // (concentric shells), pulled back onto the line and rounded. Both halves
  // are tested for encroachment again. triangleFlaws: queue the bad
  // triangles the splits make. Ends the attempt for a split point on an end
  // (Precision) or a split that fails (Inconsistent).
  void splitencsegs(int16_t triangleFlaws);
  void ListBadTriangles();
  // Queues t when IsBadTriangle(t).
  void CheckTriangleQuality(const MH_OTri& t);
  // The refinement would split t: with FixedArea, its area exceeds maxArea;
  // or its smallest angle is below MinAngle, its area (0 without FixedArea)
  // exceeds minArea, and it is not left by the Miller-Pav-Walkington rule (a
  // shortest edge joining two segment-splitting vertices equally far, within
  // 0.1 percent, from the corner where their segments meet).
  bool IsBadTriangle(const MH_OTri& t);
  // t's smallest angle is below ErrAngle (and its shortest edge does not
  // join two segment-splitting vertices).
  bool HasErrAngle(const MH_OTri& t);
  void ComputeCircumcentre(const MH_Vertex* o, const MH_Vertex* d, const MH_Vertex* a,
                           MH_Vertex* c, double& xi, double& eta, int16_t offCentre);
  // Splits the bad triangle of rec at its off-centre or circumcentre
  // (ComputeCircumcentre), unless rec is stale (the triangle is no longer
  // live or no longer has rec's vertices). A point that encroaches a
  // subsegment is withdrawn (UndoFlips) and given back to the budget: the
  // subsegments it encroached are queued for the caller to split. A point
  // on a subsegment, or on or within rounding of an existing vertex, is
  // dropped. The record is the caller's.
  void SplitAtCircumcentre(MH_BadTriang* rec);
  void QueueBadTriangle(const MH_OTri& t, double key, MH_Vertex* apex, MH_Vertex* org,
                        MH_Vertex* dest);
  void PushBadTriangle(MH_BadTriang* rec);
  MH_BadTriang* PopBadTriangle();

  // --- members (declaration order as documented) -----------------------------

  MH_VertexPool* vertexPool = nullptr;      // owned
  MH_TrianglePool* trianglePool = nullptr;  // owned
  MH_SubSegPool* subsegPool = nullptr;      // owned
  MH_FlipStackPool* flipPool = nullptr;     // owned
  MH_BadSubSegPool* encroachedPool = nullptr;  // owned
  double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  double minAngleCos2 = 0;
  double maxArea = 0;
  double offCentreFactor = 0;
  double MinAngle = 0;      // degrees
  double quantum = 1e-22;
  double minArea = 0;
  double errAngleCos2 = 0;
  double MinAreaCoef = 1e-7;
  double ErrAngle = 10.0;   // degrees
  int16_t Dwyer = 1;
  int16_t inputIsGraph = 1;
  int16_t NoBisect = 0;
  int16_t SplitSeg = 1;
  int16_t qualityPhase = 0;
  int16_t segmentsActive = 1;
  int16_t ConformDel = 0;
  int16_t FixedArea = 0;
  int32_t droppedCount = 0;
  int32_t SteinerLeft = 1000000;
  uint32_t sampleCount = 0;
  MH_Trace trace;  // the diagnostics file, closed unless the monitor asks for it
  int32_t orientCount = 0;
  int32_t circumcentreCount = 0;
  int32_t inCircleCount = 0;
  int32_t hullEdgeCount = 0;
  MH_Triangle* dummyTri = nullptr;  // -> dummyTriangle
  MH_Triangle dummyTriangle;
  MH_SubSeg* dummySub = nullptr;    // -> dummySubsegment
  MH_SubSeg dummySubsegment;
  MH_OTri recentTri;
  MH_Vertex* boundVertices[3] = {nullptr, nullptr, nullptr};  // -> placeholders
  MH_Vertex placeholders[3];
  MH_FlipStack* flipTop = nullptr;
  MH_BadTriangPool* badTrianglePool = nullptr;  // owned
  // The bad-triangle queues: queue q holds its records in order from
  // position queueHead[q] of queues[q] (first in, first out). The records
  // of a queue lie side by side, so the ones about to come out are fetched
  // ahead of their use. nextQueue links each non-empty queue to the next
  // lower non-empty one, topQueue names the highest (-1: all empty).
  struct BadQueue {
    std::vector<MH_BadTriang*> records;
    size_t head = 0;
    bool Empty() const { return head == records.size(); }
  };
  std::vector<BadQueue> queues;  // MH_QueueCount of them
  int16_t nextQueue[MH_QueueCount];
  int16_t topQueue = -1;
  MH_VirTriangPool* carvePool = nullptr;  // owned
  MH_Random random;  // this meshing's pseudo-random indices
  MH_Config settings;  // this meshing's copy of the process settings
  int16_t walkDepth = 0, conformDepth = 0, flipDepth = 0, fixupDepth = 0;
  // The debug switch of the expensive checks: MH_CheckMesh after each step
  // (CheckStep) and the orientation of every triangle a vertex insertion
  // makes. Cheap invariant checks are always on.
  bool debugChecks = false;

 // The shortest edge of a triangle, the squared cosine of the angle opposite
  // it, its two ends and its handle.
  struct ShortestEdge {
    double minEdge;
    double cos2;
    MH_Vertex* b1;
    MH_Vertex* b2;
    MH_OTri e;
  };

 private:
  // Deletes the pools (the constructor's clean-up and the destructor).
  void DeletePools();
  bool IsBad(const MH_OTri& t, const ShortestEdge& se);
  // Moves the vertices within the pool (every slot live) so that slot k
  // receives the vertex of slot from[k] (from: a permutation of the pool's
  // slots); false, nothing moved, without the room to do it.
  bool ArrangePool(const std::vector<uint32_t>& from);
  // A vertex for the mesher to create: takes one point of the SteinerLeft
  // budget; ends the attempt (abort) when the budget is spent or storage is
  // exhausted. The budget thus bounds every path that adds a vertex.
  MH_Vertex* NewVertex();
  // Returns a vertex from NewVertex that never entered the triangulation
  // (a rejected or duplicate point) and gives its point back.
  void DiscardNewVertex(MH_Vertex* v);
  // Pool allocation that ends the attempt (abort) when storage is exhausted.
  MH_OTri NewTri();
  // p lies strictly between o and d, no farther from their line than the
  // rounding of computed vertices: quantum plus 64 units in the last place
  // of p's largest coordinate.
  bool NearlyOnSegment(const MH_Vertex* o, const MH_Vertex* d, const MH_Vertex* p) const;
  // A corner of h's triangle, or the far corner of one of its neighbours,
  // lies within rounding of p: 4 quanta plus 64 units in the last place of
  // p's largest coordinate in each coordinate. Then h is set to an edge with
  // that vertex as origin.
  bool NearVertex(const MH_Vertex* p, MH_OTri& h) const;
  // Flips first and, recursively, the edges it brings to first's apex, until
  // every one is locally Delaunay or a subsegment.
  void LegalizeEdge(const MH_OTri& first);
  // Queue index of a key (clamped to 0 .. MH_QueueCount-1).
  static int QueueIndex(double key);
  // The steps of insertsegment between its bookkeeping.
  template <class Locate>
  void InsertSegmentSteps(MH_Vertex* e1, MH_Vertex* e2, int16_t mark, Locate locate);
  // While a segment goes in (noteChanges set) every flipped or created
  // triangle is noted for insertsegment's final orientation check.
  void NoteChange(MH_Triangle* t) {
    if (noteChanges) changedTriangles.push_back(t);
  }
  std::vector<MH_Triangle*> changedTriangles;
  // Takes a record from encroachedPool for s (with its ends o and d) and
  // appends it to encroachedQueue.
  void QueueEncroached(const MH_OSub& s, MH_Vertex* o, MH_Vertex* d);
  // The live records of encroachedPool in queuing order.
  std::vector<MH_BadSubSeg*> encroachedQueue;
  // Triangles of the running insertion awaiting their quality test.
  std::vector<MH_OTri> pendingChecks;
  int16_t noteChanges = 0;
  // Moves subsegments and links of the four outer edges of a flip.
  void FlipEdges(MH_OTri& h, MH_OTri& top, bool inverse);
};

// The guards of the four recursive segment operations.
using MH_WalkDepthGuard = MH_DepthGuard<&MH_Mesher::walkDepth>;
using MH_ConformDepthGuard = MH_DepthGuard<&MH_Mesher::conformDepth>;
using MH_FlipDepthGuard = MH_DepthGuard<&MH_Mesher::flipDepth>;
using MH_FixupDepthGuard = MH_DepthGuard<&MH_Mesher::fixupDepth>;

// Stage A of the two predicates: the floating-point evaluation with its
// error filter, inline because the triangulation calls them in its inner
// loops; undecided cases go to the adaptive stages.
inline double MH_Abs(double v) { return v < 0 ? -v : v; }

// Orientation of a, b, c: positive counter-clockwise, negative clockwise,
// zero collinear; exact in sign (MH_EnsureExactArithmetic must have run).
inline double MH_Orient(const MH_Vertex* a, const MH_Vertex* b, const MH_Vertex* c) {
  const double detLeft = (a->x - c->x) * (b->y - c->y);
  const double detRight = (a->y - c->y) * (b->x - c->x);
  const double det = detLeft - detRight;
  double detSum;
  if (detLeft > 0.0) {
    if (detRight <= 0.0) return det;
    detSum = detLeft + detRight;
  } else if (detLeft < 0.0) {
    if (detRight >= 0.0) return det;
    detSum = -detLeft - detRight;
  } else {
    return det;
  }
  const double errBound = MH_Exact.ccwErrBoundA * detSum;
  if (det >= errBound || -det >= errBound) return det;
  return MH_OrientAdaptive(a, b, c, detSum);
}

inline double MH_Mesher::OrientationTest(const MH_Vertex* a, const MH_Vertex* b, const MH_Vertex* c) {
  if (!a || !b || !c) return 0.0;
  ++orientCount;
  return MH_Orient(a, b, c);
}

inline double MH_Mesher::InCircleTest(const MH_Vertex* a, const MH_Vertex* b, const MH_Vertex* c,
                               const MH_Vertex* d) {
  ++inCircleCount;
  const double adx = a->x - d->x, bdx = b->x - d->x, cdx = c->x - d->x;
  const double ady = a->y - d->y, bdy = b->y - d->y, cdy = c->y - d->y;
  const double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy;
  const double alift = adx * adx + ady * ady;
  const double cdxady = cdx * ady, adxcdy = adx * cdy;
  const double blift = bdx * bdx + bdy * bdy;
  const double adxbdy = adx * bdy, bdxady = bdx * ady;
  const double clift = cdx * cdx + cdy * cdy;
  const double det =
      alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);
  const double permanent = (MH_Abs(bdxcdy) + MH_Abs(cdxbdy)) * alift +
                           (MH_Abs(cdxady) + MH_Abs(adxcdy)) * blift +
                           (MH_Abs(adxbdy) + MH_Abs(bdxady)) * clift;
  const double errBound = MH_Exact.iccErrBoundA * permanent;
  if (det > errBound || -det > errBound) return det;
  return MH_InCircleAdaptive(a, b, c, d, permanent);
}
