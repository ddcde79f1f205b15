// Records through which the regular-mesh driver exchanges input and result
// with the mesh pipeline: nodes, result elements, constraint segments, their
// growable arrays and the bounding box that fixes the run's rounding quantum.
//
// Nodes refer to one another only by index into the driver's node array;
// MH_NoIndex (0xFFFFFFF, seven hexadecimal F digits) means "no index"
// throughout the driver and its grid, and is what an array answers when it
// cannot grow.
#pragma once

#include <cstdint>
#include <vector>

class MH_Vertex;

inline constexpr uint32_t MH_NoIndex = 0xFFFFFFFu;

// Role of a node (MH_Node::kind).
enum MH_NodeKind : int16_t {
  MH_KindPlain = 0,       // refinement point or default node; not fed
  MH_KindInput = 1,       // input node of the structure; fed
  MH_KindBorder = 2,      // lattice node ending a border segment of the regular region; fed
  MH_KindLattice = 3,     // lattice node inside the regular region; not fed
  MH_KindHolePoint = 4,   // point inside a region to carve away; only in hole lists
  MH_KindSplitBorder = 5, // border node caught on a segment the mesher split
  MH_KindFixed = 6,       // fed in an earlier attempt; fed again as a fixed vertex
};

struct MH_Node {
  double x = 0.0;
  double y = 0.0;
  int32_t number = 0;     // structure node number, 0 until the pipeline numbers it
  int32_t gridPoint = 0;  // lattice point number for a lattice node, else 0
  int16_t kind = MH_KindPlain;
  MH_Vertex* vertex = nullptr;  // not owned: this attempt's mesher vertex, or null

  MH_Node() = default;
  MH_Node(double x_, double y_, int32_t number_) : x(x_), y(y_), number(number_) {}

  // Vector operations on x and y only; the other fields are untouched.
  MH_Node& operator+=(const MH_Node& o) { x += o.x; y += o.y; return *this; }
  MH_Node& operator-=(const MH_Node& o) { x -= o.x; y -= o.y; return *this; }
  MH_Node& operator*=(double s) { x *= s; y *= s; return *this; }
  MH_Node& operator/=(double s) { x /= s; y /= s; return *this; }
  void Set(double x_, double y_) { x = x_; y = y_; }
  void ClearCoords() { x = y = 0.0; }
  double& operator[](int i) { return i == 0 ? x : y; }
  double operator[](int i) const { return i == 0 ? x : y; }
  double SquaredLength() const { return x * x + y * y; }
  double Length() const;
  double Dot(const MH_Node& o) const { return x * o.x + y * o.y; }
  double Cross(const MH_Node& o) const { return x * o.y - y * o.x; }
  double SquaredDistance(const MH_Node& o) const {
    const double dx = x - o.x, dy = y - o.y;
    return dx * dx + dy * dy;
  }
  double Distance(const MH_Node& o) const;
  // Cross product of (b - a) and (c - a).
  static double Cross(const MH_Node& a, const MH_Node& b, const MH_Node& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  }
};

// A result element: 3 (triangle from the mesher) or 4 (lattice quadrilateral,
// corners counter-clockwise) node indices; count 0 marks an empty record.
struct MH_Element {
  int16_t count = 0;
  int32_t nodes[4] = {0, 0, 0, 0};

  MH_Element() = default;
  // Copies `count` indices when count is 3 or 4 and indices are given; else empty.
  MH_Element(int16_t count_, const int32_t* indices);
  void Clear() { *this = MH_Element(); }
};

// A constraint segment between two node indices.
struct MH_Segment {
  int32_t nodes[2] = {0, 0};

  MH_Segment() = default;
  explicit MH_Segment(const int32_t* pair) {
    if (pair) { nodes[0] = pair[0]; nodes[1] = pair[1]; }
  }
  MH_Segment(int32_t a, int32_t b) { nodes[0] = a; nodes[1] = b; }
  void Clear() { nodes[0] = nodes[1] = 0; }
};

// Growable array of records owned by value, plus one spare record. At(i) for
// an index at or beyond the count answers the spare, cleared first, so a
// caller never gets a failure from it: what is written to the spare is
// overwritten at the next out-of-range read.
template <typename Record>
class MH_RecordArray {
 public:
  // Appends a copy; the new index, or MH_NoIndex when the array did not grow
  // (then Refused() is true until the next Clear or ForgetRefusal).
  uint32_t Add(const Record& r) {
    if (items_.size() >= MH_NoIndex) {
      refused_ = true;
      return MH_NoIndex;
    }
    try {
      items_.push_back(r);
    } catch (...) {
      refused_ = true;
      return MH_NoIndex;
    }
    return uint32_t(items_.size() - 1);
  }
  // Room for n records in all, so that adding up to n does not reallocate;
  // nothing when the room cannot be had (Add then grows as usual).
  void Reserve(uint32_t n) {
    try {
      items_.reserve(n);
    } catch (...) {
    }
  }
  bool Refused() const { return refused_; }
  void ForgetRefusal() { refused_ = false; }
  Record& At(uint32_t i) {
    if (i < items_.size()) return items_[i];
    ClearSpare();
    return spare_;
  }
  const Record& At(uint32_t i) const { return const_cast<MH_RecordArray*>(this)->At(i); }
  uint32_t Count() const { return uint32_t(items_.size()); }
  void Clear() {
    items_.clear();
    refused_ = false;
  }

 protected:
  void ClearSpare();
  std::vector<Record> items_;
  mutable Record spare_{};
  bool refused_ = false;
};

template <>
inline void MH_RecordArray<MH_Node>::ClearSpare() { spare_.ClearCoords(); }
template <>
inline void MH_RecordArray<MH_Element>::ClearSpare() { spare_.Clear(); }
template <>
inline void MH_RecordArray<MH_Segment>::ClearSpare() { spare_.Clear(); }

class MH_NodeArray : public MH_RecordArray<MH_Node> {
 public:
  // Registers a mesher vertex as a node: a vertex that already carries a node
  // index answers it; otherwise a kind-0 node at the vertex with a link to it
  // is appended and its index stored in the vertex. MH_NoIndex (vertex left as
  // it was) when the array does not grow.
  uint32_t AddMeshVertex(MH_Vertex* vertex);
};

class MH_ElementArray : public MH_RecordArray<MH_Element> {};
class MH_SegmentArray : public MH_RecordArray<MH_Segment> {};

// Axis-aligned bounding box; empty (flag 0) until the first point.
class MH_Box {
 public:
  void Clear() { *this = MH_Box(); }
  void Add(double x, double y);
  void Add(const MH_Node& p) { Add(p.x, p.y); }
  void Add(const MH_Box& b);
  double MinX() const { return minX_; }
  double MaxX() const { return maxX_; }
  double MinY() const { return minY_; }
  double MaxY() const { return maxY_; }
  bool IsSet() const { return set_ != 0; }
  // Rounding quantum of a run: 10^floor(log10 e) * 1e-12 with e the larger
  // extent; 1e-34 when e < 1e-22. A box 250 wide gives 1e-10.
  double Quantum() const;

 private:
  double minX_ = 0.0, maxX_ = 0.0, minY_ = 0.0, maxY_ = 0.0;
  int16_t set_ = 0;
};
