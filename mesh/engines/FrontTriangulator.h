#pragma once
// The advancing-front triangulator of the EMI pipeline.
//
// Every contour of the list set becomes a closed front ring. Again and again
// the closing edge of a ring, from its tail record T to its head record H, is
// joined to the node on its left whose circle through T and H bulges least
// (the lowest circumcentre, a Delaunay-like choice); the triangle is recorded
// and the rings are rewritten so that its two new edges replace the old one.
// A careful first sweep rejects nodes whose connecting segments cross the
// front and checks each triangle's circumcircle for other nodes; a second
// sweep finishes what the first left open. Then the triangles are created
// through addElement (3- or 6-node; mid-side nodes on contour edges are the
// contour's own, the others are found or made at the edge's midpoint).
//
// The triangulator adds no node but mid-side nodes. It requires contours
// with the region on their left (outer counter-clockwise, holes clockwise);
// a contour of the wrong orientation finds no candidate (code 2).
//
// Speed: candidate searches, crossing tests, empty-circle tests and the
// front update's searches are answered from a grid of buckets over the front
// records and the interior nodes and from an index of records by sequence
// number; the candidates a search meets are processed in the order a scan of
// the rings and tables would meet them, so the result is the scan's.
// FrontWork::SetFullScan selects the plain scans (the reference).
//
// Working frame. The front's tolerance is 1e-7 x the mean contour edge, and
// the formulas compare it with lengths, squared lengths and scores counted
// in half edge lengths alike (a best candidate already on a front counts as
// inside its own widened circle once the circle's radius passes about 0.7,
// in whatever units), so TriangulateFront works on the region moved to the
// centre of the contours' box and scaled to extent 1
// (EngineWorkingFrame::UnitBox): the same region triangulates alike, scaled
// and moved, at every scale and place. Nodes are read and mid-side nodes
// made in the caller's coordinates; drawing is taken back into them.
//
// The standalone front mesher (StandaloneFrontMesher.h) runs the same front
// over tables it builds itself, already in its own working frame, with its
// own settings (FrontSettings).

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "mesh/engines/ContourTables.h"
#include "mesh/engines/EngineCallbacks.h"
#include "mesh/engines/EngineWorkingFrame.h"
#include "mesh/engines/PointBuckets.h"

// Runs the triangulator. type: 3 (3-node) or 1 (6-node; the contour lists
// hold corners and mid-side nodes alternating). On return *outElements (owned
// by the caller, freed with std::free; null when none) holds the created
// element numbers in triangle order and *outCount their number. Triangles are
// created only when every front closed: a failed run creates none and
// answers its code (a front left open after both sweeps answers 2). A
// failure while the triangles are created stops the creation with its code;
// the elements made so far stay in the store and are handed back.
// Codes: 18 type, 10 fewer than 5 lists, 1 no working copy, the codes of the
// contour tables (11, 12, 7, 9, 13, 16, -2, -1), 16 no contour node, 15 zero
// contour length, -1 memory, 9 a callback failed (also a node read at
// coordinates that are not numbers), 3 a front edge of zero
// length, -2 cancelled before a search, a cancel callback's own non-zero
// answer after a triangle or during creation, 2 no candidate within the
// widest circle, 4 the triangle buffer (30 x nodes) is full, 5 a ring could
// not grow, 6 the front update found no case, 1024 / 1025 an exception in a
// step / in the clean-up.
std::int16_t TriangulateFront(std::int32_t count, std::int32_t* counts, std::int32_t** lists, std::int16_t type,
                              std::int32_t* outCount, std::int32_t** outElements, EngineAddNodeFn addNode,
                              EngineGetNodeFn getNode, EngineAddElementFn addElement);

// A record of a front ring.
struct FrontRecord {
  double x = 0.0;
  double y = 0.0;
  std::int8_t mark = 0;    // first-sweep walk mark
  std::int8_t active = 1;  // the edge from this record to the next is open
  std::int32_t node = 0;
  std::int32_t sequence = 0;
};

// A closed ring of records in a circular buffer of record handles: the
// records run from head to tail and the closing edge runs from tail to head.
struct FrontRing {
  std::vector<std::int32_t> slots;  // record handles
  std::int32_t head = 0;
  std::int32_t tail = 0;
  std::int32_t count = 0;
  std::int32_t activeCount = 0;
  std::int32_t Capacity() const { return static_cast<std::int32_t>(slots.size()); }
};

// A recorded triangle: tail, mid(tail, head), head, mid(head, chosen), chosen,
// mid(chosen, tail) as node numbers (mid-side slots 0 until known; a 3-node
// run uses slots 0, 2, 4).
struct FrontTriangle {
  std::int32_t nodes[6] = {};
};

// How a front run behaves. The defaults are the EMI triangulator's; the
// standalone front mesher runs with StandaloneFrontSettings().
struct FrontSettings {
  // Rings start with room for ringFactor x their growth base and grow by
  // doubling the factor; the triangle buffer holds bufferFactor x N
  // triangles (N the node total), beyond which the sweep answers 4.
  std::int32_t ringFactor = 30;
  std::int32_t bufferFactor = 30;
  // Cancel polls and drawing through the front module's slots (the triangle
  // drawn shrunk, then its two new edges).
  bool polls = true;
  // Scoring: a candidate closer to the edge's line than the tolerance is no
  // candidate; a tied candidate counter-clockwise of the best replaces it.
  // Without them a tie keeps the first best.
  bool collinearityTest = true;
  bool tieBreak = true;
  // Crossing test: boxes must overlap by more than the tolerance and edges
  // that share an end with the segment are skipped; without it the boxes
  // are compared exactly, no edge is skipped for a shared end, and the last
  // (touching) test asks for exact equality.
  bool tolerantCrossings = true;
  // Without polls: draws the two new edges of every triangle (empty: none).
  std::function<void(double, double, double, double)> edgeDraw;
  // Called after each recorded triangle (node references: the node number,
  // or minus the sequence number for a point without one); a non-zero answer
  // ends the sweep with it.
  std::function<std::int16_t(const FrontTriangle&)> onTriangle;
};

// The settings of the standalone front mesher: factors 3, no polls, no
// collinearity test, no tie-break, exact crossing boxes.
FrontSettings StandaloneFrontSettings();

// One run's working state. TriangulateFront builds one; tests drive it.
class FrontWork {
 public:
  void SetFullScan(bool on) { fullScan_ = on; }
  void Configure(FrontSettings settings) { settings_ = std::move(settings); }
  std::int16_t Run(std::int32_t count, std::int32_t* counts, std::int32_t** lists, std::int16_t type,
                   std::int32_t* outCount, std::int32_t** outElements, EngineAddNodeFn addNode,
                   EngineGetNodeFn getNode, EngineAddElementFn addElement);

  // Runs both sweeps over tables the caller built, and leaves the recorded
  // triangles in `triangles` (nothing is created). nodeRows: one row per
  // contour (the outer first; corners only for type 1), then the row of
  // inner user points (possibly empty), with sequence numbers running on
  // from 1 over the rows; fullRows (type 1): every contour's nodes, corner
  // and mid-side alternating. interior: the interior points, sequence
  // numbers running on after the rows. A point's node number may be 0 (the
  // triangles then refer to it by minus its sequence number).
  // Codes: 16 no contour node, 15 zero contour length, 3, 2, 4, 5, 6 of the
  // sweeps, or the answer of onTriangle; 2 also for a front left open.
  std::int16_t SweepPrepared(std::int16_t type, std::vector<ContourTables::Row> nodeRows,
                             std::vector<ContourTables::Row> fullRows, std::vector<EngineNodeRecord> interior);

  // ---- Rings -----------------------------------------------------------------
  // k <= 0: the record -k places before the tail; k > 0: the k-th from the
  // head; positions are taken around the ring.
  std::int32_t At(const FrontRing& ring, std::int32_t k) const;
  std::int32_t Next(const FrontRing& ring, std::int32_t handle) const;
  std::int16_t PushBack(std::int32_t ring, const FrontRecord& r);
  std::int16_t PushFront(std::int32_t ring, const FrontRecord& r);
  void PopBack(std::int32_t ring);
  void PopFront(std::int32_t ring);
  void RotateTailToFront(std::int32_t ring);
  void RotateHeadToBack(std::int32_t ring);
  FrontRecord& Record(std::int32_t handle) { return pool_[handle]; }

  std::vector<FrontRing> rings;
  std::vector<FrontTriangle> triangles;

 private:
  struct Candidate {
    std::int32_t node;
    std::int32_t sequence;
    double x;
    double y;
  };
  enum class Sweep { kFirst, kSecond };

  // The working frame of the contour rows' box; the contour table's rows
  // moved into it.
  void MoveIntoWorkingFrame();
  std::int16_t BuildInteriorNodeTable(std::int32_t count, std::int32_t** lists, EngineGetNodeFn getNode);
  // U0, I0, the ring growth bases and factors, and the tolerance from the
  // mean contour edge length; 16 no contour node, 15 zero length.
  std::int16_t SetUpFrame();
  // The rings, one per contour, and the indexes of records and static points.
  void AllocFronts();
  // Ring i holds contour row i's records (mark 0, active 1), head the first.
  std::int16_t InitFronts();
  std::int16_t RunFrontSweeps();
  std::int16_t SweepFronts(Sweep sweep);
  std::int16_t SearchCandidate(Sweep sweep, std::int32_t t, std::int32_t h, Candidate* chosen);
  // The edge frame of the front edge from record th to record hh.
  void SetFrontEdge(std::int32_t th, std::int32_t hh);
  // Search circle l (2, 4, ...) of the edge: through T and H, its centre c
  // (written to cx, cy) on the left of the edge, radius l |TH| / 2.
  void SetSearchCircle(int l, double* cx, double* cy);
  int ScoreCandidate(Sweep sweep, const Candidate& p);
  // On a tie: the second candidate lies strictly counter-clockwise of the
  // best as seen from T (the larger angle at T).
  bool PreferSecondCandidate(const Candidate& second) const;
  bool CrossesFront(double ax, double ay, double bx, double by) const;
  int CircleIsEmpty(std::int32_t tSeq, std::int32_t hSeq) const;
  std::int32_t ContourMidsideNode(std::int32_t a, std::int32_t b) const;
  std::int16_t UpdateFront(Sweep sweep, std::int32_t q, const FrontRecord& t, const FrontRecord& h,
                           const Candidate& c);
  std::int16_t FrontAddNode(Sweep sweep, std::int32_t q, const FrontRecord& t, const Candidate& c, bool b);
  // The cases of UpdateFront for a triangle (T, H, C) on ring q: C is the
  // record before the tail T, or the one after the head H; or another ring
  // position holds the active front edge C -> T (record r, ring p) or H -> C
  // (record r).
  std::int16_t FrontCloseAtTail(Sweep sweep, std::int32_t q, const FrontRecord& t, const FrontRecord& h,
                                const Candidate& c);
  std::int16_t FrontCloseAtHead(Sweep sweep, std::int32_t q, const FrontRecord& t, const Candidate& c);
  // The end both closings share: when the front holds an edge from `from` to
  // `to`, that record and the tail are deactivated and the ring turns by the
  // sweep; otherwise the tail turns to the front when rotateTail is set.
  std::int16_t FrontCloseOpposite(Sweep sweep, std::int32_t q, std::int32_t tail, std::int32_t from,
                                  std::int32_t to, bool rotateTail);
  std::int16_t FrontJoinBeforeTail(Sweep sweep, std::int32_t q, const FrontRecord& t, const FrontRecord& h,
                                   const Candidate& c, std::int32_t p, std::int32_t r);
  std::int16_t FrontJoinAfterHead(Sweep sweep, std::int32_t q, const FrontRecord& t, const Candidate& c,
                                  std::int32_t r);
  // Tail to front in the first sweep, head to back in the second.
  void RotateBySweep(Sweep sweep, std::int32_t q);
  // The first active record (ring order, then from the head) with sequence s
  // whose next record has sequence n; -1 when none.
  std::int32_t FindEdge(std::int32_t s, std::int32_t n, std::int32_t* ringOut) const;
  bool HasSequence(std::int32_t s) const;
  void Deactivate(std::int32_t handle);
  std::int32_t RingOf(std::int32_t handle) const { return owner_[handle]; }
  std::int32_t PositionFromHead(std::int32_t handle) const;
  std::int32_t NewHandle(std::int32_t ring, const FrontRecord& r);
  void FreeHandle(std::int32_t handle);
  std::int16_t Grow(std::int32_t ring);
  std::int16_t AddFrontElements(std::int32_t* outCount, std::int32_t** outElements);
  void NoteEdge(double ax, double ay, double bx, double by);
  // Frees the rings, the record pool, the interior node table and the index.
  void FreeFrontWork();
  // Static point (user row or interior table) of a sequence number, or null.
  EngineNodeRecord* StaticRecord(std::int32_t sequence);
  const EngineNodeRecord* StaticRecord(std::int32_t sequence) const;

  bool fullScan_ = false;
  FrontSettings settings_;
  // The tables, rings and search are in working coordinates (the identity
  // for tables a caller prepared).
  EngineWorkingFrame frame_;
  std::int16_t type_ = 3;
  std::int32_t contourCount_ = 0;  // NC
  std::vector<std::int32_t> n_;    // working counts
  std::int32_t u0_ = 0;
  std::int32_t i0_ = 0;
  std::int32_t total_ = 0;         // N
  double tolerance_ = 0.0;         // FrontTolerance
  double maxEdge_ = 0.0;           // longest front edge so far
  ContourTables tables_;
  std::vector<EngineNodeRecord> interiorNodeTable_;
  EngineAddNodeFn addNode_ = nullptr;
  EngineGetNodeFn getNode_ = nullptr;
  EngineAddElementFn addElement_ = nullptr;
  // Growth of the rings: ring 0's factor and base, the factor and base shared
  // by the other rings.
  std::int32_t factor0_ = 30;
  std::int32_t base0_ = 0;
  std::int32_t factorOther_ = 30;
  std::int32_t baseOther_ = 0;

  // Record pool: handles index these; a freed handle is reused.
  std::vector<FrontRecord> pool_;
  std::vector<std::int32_t> owner_;  // ring of each handle, -1 when free
  std::vector<std::int32_t> slot_;   // slot of each handle in its ring
  std::vector<std::int32_t> free_;
  // Indexes: records by sequence number, records and static points by place.
  std::vector<std::vector<std::int32_t>> bySequence_;
  PointBuckets recordGrid_;
  PointBuckets staticGrid_;

  // Edge frame and search state of the current front edge.
  double tx_ = 0, ty_ = 0, hx_ = 0, hy_ = 0;
  std::int32_t tHandle_ = -1;
  std::int32_t tSeq_ = 0, hSeq_ = 0;
  double dx_ = 0, dy_ = 0, mx_ = 0, my_ = 0, h2_ = 0;
  double cx2_ = 0, cy2_ = 0, k_ = 0;  // disc: |P|^2 - P.(2c) <= K
  bool hasBest_ = false;
  Candidate best_{};
  double bestScore_ = 0.0;
};
