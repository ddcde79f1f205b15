/*
 * Meshes a three- or four-sided patch by transfinite interpolation of its boundary. AllocCoons
 * sizes the shared work arrays once. Each MeshCoons call checks its input, expands each side's
 * node commands into node rows, measures cumulative side lengths and then builds elements column
 * by column. The work arrays live in the engine state and are cleared at the start of each run,
 * while a CoonsRun holds the callbacks and per-run state. Generation runs twice: first as a plan
 * that records new positions under negative numbers and only tests each element for area, then, if
 * every element passed, for real through the callbacks.
 */
#include "mesh/engines/CoonsMesher.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <utility>

#include "mesh/engines/CoonsPatch.h"
#include "mesh/engines/EngineState.h"

namespace {

std::int16_t C(CoonsCode c) { return CodeValue(c); }

template <typename T>
bool Allocate(T*& p, std::int32_t n) {
  // calloc zeroes the array, so a fresh allocation starts cleared.
  p = static_cast<T*>(std::calloc(static_cast<std::size_t>(n), sizeof(T)));
  return p != nullptr;
}

template <typename T>
void Release(T*& p) {
  std::free(p);
  p = nullptr;
}

void ReleaseAll(CoonsWorkArrays& w) {
  for (double*& p : w.lengths) Release(p);
  Release(w.currentLine);
  Release(w.previousLine);
  for (std::int32_t*& p : w.sides) Release(p);
  Release(w.reverseScratch);
  for (CoonsSideRecord*& p : w.records) Release(p);
  // With capacity 0 every side count fails MeshCoons' range check.
  w.capacity = 0;
}

// The arc command's k nodes from a towards b about c (see CoonsMesher.h).
Point3D ArcNode(const Point3D& a, const Point3D& b, const Point3D& c, bool longWay, std::int32_t i,
                std::int32_t k) {
  const Point3D u = a - c;
  const Point3D v = b - c;
  const double r2 = u.SquaredLength();
  // A zero radius gives no circle; the start point is returned for every node.
  if (r2 == 0.0) return a;
  const double cosine = std::clamp(u.Dot(v) / r2, -1.0, 1.0);
  double theta = std::acos(cosine);
  // Angles under this threshold are taken as zero: a short arc then puts every node at a, and a
  // long one makes a full turn.
  if (theta < 0.0017453292519943296) theta = 0.0;
  Point3D axis = u.Cross(v);
  // u and v parallel, in the same or opposite direction, give no plane, so the z axis is used; a
  // short arc between points in the same direction becomes a full turn.
  if (axis.x == 0.0 && axis.y == 0.0 && axis.z == 0.0) {
    axis = Point3D(0.0, 0.0, 1.0);
    if (!longWay && theta == 0.0) theta = 2.0 * std::numbers::pi;
  }
  axis /= axis.Length();
  // The long way turns the other way round: a quarter circle (theta = pi/2) becomes a sweep of
  // -3pi/2.
  const double sweep = longWay ? theta - 2.0 * std::numbers::pi : theta;
  // Example: a = (1,0,0), b = (0,1,0), c at the origin and k = 1 give t = pi/4 and the node
  // (0.707, 0.707, 0); the radius is |a - c| whatever b's distance.
  const double t = sweep * i / (k + 1);
  // Rodrigues' rotation of u about the unit axis by t (right-hand sense).
  const double ct = std::cos(t), st = std::sin(t);
  return c + ct * u + st * axis.Cross(u) + (1.0 - ct) * axis.Dot(u) * axis;
}

// Distance fraction of node i of k on a geometric division with ratio q.
double GeometricFraction(double q, std::int32_t i, std::int32_t k) {
  // A ratio within 1e-12 of 1 would divide 0 by 0 below, so it falls back to even spacing.
  if (std::fabs(q - 1.0) < 1e-12) return static_cast<double>(i) / (k + 1);
  // Each step is q times the previous: q = 2 and k = 2 give fractions 1/7 and 3/7, so the three
  // steps are 1/7, 2/7 and 4/7 of the segment.
  return (1.0 - std::pow(q, i)) / (1.0 - std::pow(q, k + 1));
}

// A cell a, b, c, d is cut along a-c when that diagonal is the shorter by
// more than the corners' coordinates resolve: by 1e-9 of the two lengths,
// and by 16 units in the last place of the largest coordinate. Diagonals
// equal within that (a square cell, at any scale and place) are cut along
// b-d.
bool CutAlongAc(const Point3D& a, const Point3D& b, const Point3D& c, const Point3D& d) {
  const double ac = a.Distance(c);
  const double bd = b.Distance(d);
  double largest = 0.0;
  for (const Point3D* p : {&a, &b, &c, &d})
    largest = std::max({largest, std::fabs(p->x), std::fabs(p->y), std::fabs(p->z)});
  const double resolution = 16.0 * std::numeric_limits<double>::epsilon() * largest;
  // Example: the unit square's corners give two diagonals of sqrt 2, so the cell is cut along b-d.
  return bd - ac > 1e-9 * (ac + bd) + resolution;
}

}  // namespace

// ---- Entries -----------------------------------------------------------------------

std::int16_t AllocCoons(std::int32_t n) {
  CoonsWorkArrays& w = Engines().coons;
  // Any earlier allocation is freed first, so a new call resizes.
  ReleaseAll(w);
  if (n < 1 || n > kMaxCoonsEntries) {
    // An out-of-range size reports the first array's code and leaves nothing allocated.
    w.allocCode = C(CoonsCode::kSide0Lengths);
    return w.allocCode;
  }
  w.capacity = n;
  std::int16_t code = 0;
  // Allocation stops at the first failure, and its code names the array. Arrays already taken stay
  // until FreeCoons or the next AllocCoons, and the stored non-zero code makes MeshCoons refuse.
  auto take = [&](auto*& p, CoonsCode failure) {
    if (code == 0 && !Allocate(p, n)) code = C(failure);
  };
  take(w.lengths[0], CoonsCode::kSide0Lengths);
  take(w.lengths[2], CoonsCode::kSide2Lengths);
  take(w.lengths[3], CoonsCode::kSide3Lengths);
  take(w.lengths[1], CoonsCode::kSide1Lengths);
  take(w.currentLine, CoonsCode::kCurrentLine);
  take(w.previousLine, CoonsCode::kPreviousLine);
  take(w.sides[0], CoonsCode::kSide0Nodes);
  take(w.sides[1], CoonsCode::kSide1Nodes);
  take(w.sides[2], CoonsCode::kSide2Nodes);
  take(w.sides[3], CoonsCode::kSide3Nodes);
  take(w.reverseScratch, CoonsCode::kReverseScratch);
  take(w.records[0], CoonsCode::kSide0Records);
  take(w.records[1], CoonsCode::kSide1Records);
  take(w.records[2], CoonsCode::kSide2Records);
  w.allocCode = code;
  return code;
}

void FreeCoons() {
  CoonsWorkArrays& w = Engines().coons;
  ReleaseAll(w);
  // MeshCoons refuses with this code until AllocCoons succeeds.
  w.allocCode = C(CoonsCode::kNotAllocated);
}

std::int16_t SetCoonsVariant(std::int16_t v) {
  // Values other than 1 or 2 store 0, yet the argument is returned as given: 5 stores 0 and
  // answers 5.
  Engines().coons.variant = (v == 1 || v == 2) ? v : 0;
  return v;
}

std::int16_t GetCoonsVariant() { return Engines().coons.variant; }

std::int16_t MeshCoons(std::int32_t* counts, std::int32_t** lists, std::int16_t type, EngineAddNodeXyzFn addNode,
                       EngineGetNodeXyzFn getNode, EngineAddElementFn addElement, int /*spare*/) {
  CoonsWorkArrays& w = Engines().coons;
  // A failed allocation, or no allocation at all, is reported before the input is looked at.
  if (w.allocCode != 0) return w.allocCode;

  // Input checks, before anything is created.
  if (counts == nullptr || lists == nullptr || addNode == nullptr || getNode == nullptr || addElement == nullptr)
    return C(CoonsCode::kBadInput);
  if (type < 1 || type > 4) return C(CoonsCode::kBadInput);
  const bool quadratic = type == 1 || type == 2;
  // A non-zero third count makes a triangle. A four-sided patch has equal opposite sides, so its
  // sides 2 and 3 reuse counts 0 and 1.
  const std::int32_t sides = counts[2] != 0 ? 3 : 4;
  const std::int32_t sideCounts[4] = {counts[0], counts[1], sides == 3 ? counts[2] : counts[0], counts[1]};
  for (std::int32_t s = 0; s < sides; ++s) {
    const std::int32_t n = sideCounts[s];
    // A side fills row positions 0 .. n, so n may be at most capacity - 1.
    if (n < 2 || n > w.capacity - 1) return C(CoonsCode::kBadInput);
    // Quadratic elements need a mid-side node between each two corners, so side counts must be
    // odd.
    if (quadratic && n % 2 == 0) return C(CoonsCode::kBadInput);
    if (lists[s] == nullptr) return C(CoonsCode::kBadInput);
  }
  if (!CoonsRun::SideListsValid(sides, lists)) return C(CoonsCode::kBadInput);

  // Clear the work arrays: nothing of an earlier run reaches this one.
  const std::size_t n = static_cast<std::size_t>(w.capacity);
  for (double* p : w.lengths) std::fill(p, p + n, 0.0);
  std::fill(w.currentLine, w.currentLine + n, 0);
  std::fill(w.previousLine, w.previousLine + n, 0);
  for (std::int32_t* p : w.sides) std::fill(p, p + n, 0);
  std::fill(w.reverseScratch, w.reverseScratch + n, 0);
  for (CoonsSideRecord* p : w.records) std::fill(p, p + n, CoonsSideRecord{});

  CoonsRun run(w, type, addNode, getNode, addElement);
  const std::int16_t failed = C(CoonsCode::kCallbackFailed);
  // Expansion makes the side nodes for real through addNode, before any plan; only nodes made
  // during generation are planned.
  if (std::int16_t c = run.ExpandCoonsSides(sides, sideCounts, lists); c != 0) return c;
  if (run.Failed()) return failed;
  // A measuring error caused by a failed read reports the callback failure instead.
  if (std::int16_t c = run.MeasureCoonsSides(); c != 0) return run.Failed() ? failed : c;
  if (run.Failed()) return failed;

  const std::int16_t variant = w.variant;
  const bool rows = sides == 3 && (variant == 1 || variant == 2);
  if (sides == 3) {
    // Variants 1 and 2 need three equal counts; variant 0 reads side 2 with
    // side 1's count.
    if (rows ? counts[0] != counts[1] || counts[1] != counts[2] : counts[1] != counts[2])
      return C(CoonsCode::kUnequalCounts);
    // The row variant applies to one run only: the stored variant goes back to 0, while this run
    // keeps its local copy for both generation passes.
    if (rows) w.variant = 0;
    run.BuildSideRecords();
  }
  auto generate = [&]() -> std::int16_t {
    if (sides == 4) {
      run.MeshQuad();
      return 0;
    }
    if (rows) return run.MeshCoonsTriangleRows(variant);
    run.MeshCoonsTriangleGrid();
    return 0;
  };

  // No interior node before the patch is known to map onto elements of area:
  // a region of no area, or one whose sides fold the grid over, is refused.
  const PatchAreaCheck check(run.BoundaryPolygon());
  // Reading the boundary positions can fail too.
  if (run.Failed()) return failed;
  if (check.Degenerate()) return C(CoonsCode::kDegenerate);
  run.StartPlan(&check);
  // First pass: new nodes get negative numbers, and each element is only tested for area.
  const std::int16_t planned = generate();
  // EndPlan drops the planned positions, so no negative numbers are known in the real pass.
  const bool sound = run.EndPlan();
  if (planned != 0) return planned;
  if (run.Failed()) return failed;
  if (!sound) return C(CoonsCode::kDegenerate);

  // The second pass repeats the generation through the callbacks.
  const std::int16_t c = generate();
  // A callback failure during the real pass replaces a zero result.
  return c == 0 && run.Failed() ? failed : c;
}

// ---- The run: sides --------------------------------------------------------------

CoonsRun::CoonsRun(CoonsWorkArrays& work, std::int16_t type, EngineAddNodeXyzFn addNode,
                   EngineGetNodeXyzFn getNode, EngineAddElementFn addElement)
    : w_(work),
      type_(type),
      quadratic_(type == 1 || type == 2),
      addNode_(addNode),
      getNode_(getNode),
      addElement_(addElement) {}

bool CoonsRun::SideListsValid(std::int32_t sides, const std::int32_t* const* lists) {
  for (std::int32_t s = 0; s < sides; ++s) {
    const std::int32_t* raw = lists[s];
    // Each side must start with a node; the walk ends at item 0.
    if (raw[0] <= 0) return false;
    std::size_t i = 0;
    while (raw[i] != 0) {
      const std::int32_t item = raw[i];
      // Nodes and the reverse command -4 take no operands.
      if (item > 0 || item == -4) {
        ++i;
        continue;
      }
      std::size_t operands;
      switch (item) {
        case -2:
          // -2 takes one operand, a count of at least 0.
          if (raw[i + 1] < 0) return false;
          operands = 1;
          break;
        case -3:
        case -1:
        case -5:
          // -3, -1 and -5 take a positive first operand (the ratio, or the centre node) and a
          // count of at least 0.
          if (raw[i + 1] <= 0 || raw[i + 2] < 0) return false;
          operands = 2;
          break;
        default:
          return false;
      }
      i += 1 + operands;
      if (raw[i] < 0) return false;  // a command is followed by a node or the end
    }
  }
  return true;
}

std::int16_t CoonsRun::ExpandCoonsSides(std::int32_t sides, const std::int32_t* counts,
                                   const std::int32_t* const* lists) {
  sides_ = sides;
  for (std::int32_t s = 0; s < sides; ++s) count_[s] = counts[s];
  for (std::int32_t s = 0; s < sides; ++s) {
    // The next side's first node: side 0's expanded first node after the
    // last side, else the next list's first item.
    const std::int32_t next = s + 1 < sides ? lists[s + 1][0] : w_.sides[0][0];
    // Side 0 is expanded first, so its row, possibly reordered by -4, is ready to give the last
    // side its end.
    if (std::int16_t c = ExpandSide(s, count_[s], lists[s], next); c != 0) return c;
  }
  return 0;
}

std::int16_t CoonsRun::ExpandSide(int s, std::int32_t n, const std::int32_t* raw, std::int32_t nextFirst) {
  std::int32_t* e = w_.sides[s];
  // Positions 0 .. n are written at most; nodes beyond are not made.
  std::int32_t at = 0;
  auto write = [&](std::int32_t node) {
    // n is at most capacity - 1, so position n is the last one the row can hold.
    if (at <= n) e[at++] = node;
  };
  auto room = [&] { return at <= n; };

  std::size_t i = 0;
  while (raw[i] != 0) {
    const std::int32_t item = raw[i];
    if (item > 0) {
      write(item);
      ++i;
      continue;
    }
    if (item == -4) {
      // The side was listed from its far end: drop the far corner, reverse
      // the rest and move it to the front.
      if (at >= 1) {
        // Example: the row F, x, y, S (at = 4) becomes S, y, x with F dropped, so the side now
        // starts at S.
        const std::int32_t m = at - 1;
        for (std::int32_t k = 0; k < m; ++k) w_.reverseScratch[k] = e[at - 1 - k];
        for (std::int32_t k = 0; k < m; ++k) e[k] = w_.reverseScratch[k];
        e[m] = 0;
        at = m;
      }
      ++i;
      continue;
    }
    if (at < 1) return C(CoonsCode::kBadInput);  // no previous node
    const std::int32_t operands = item == -2 ? 1 : 2;
    const std::int32_t k = raw[i + operands];
    // The item after the count is the segment's end node. A 0 (the list end) makes the segment run
    // to the next side's first node, which is not written to this row.
    std::int32_t following = raw[i + operands + 1];
    const bool consumed = following != 0;
    if (!consumed) following = nextFirst;
    const Point3D a = Position(e[at - 1]);
    const Point3D b = Position(following);
    Point3D centre;
    if (item == -1 || item == -5) centre = Position(raw[i + 1]);
    // The ratio operand is in thousandths: 1500 gives q = 1.5.
    const double q = item == -3 ? raw[i + 1] / 1000.0 : 1.0;
    // Nodes are made only while the row has room.
    for (std::int32_t m = 1; m <= k && room(); ++m) {
      Point3D p;
      switch (item) {
        case -2: p = a + (static_cast<double>(m) / (k + 1)) * (b - a); break;
        case -3: p = a + GeometricFraction(q, m, k) * (b - a); break;
        default: p = ArcNode(a, b, centre, item == -5, m, k); break;
      }
      write(NewNode(p, 1));
    }
    i += 1 + operands + (consumed ? 1 : 0);
    if (consumed) write(following);
  }

  if (at < 1) return C(CoonsCode::kBadInput);
  // Fill the rest evenly towards the next side, or cut to n - 1 nodes.
  const std::int32_t rest = n - at - 1;
  if (rest > 0) {
    const Point3D a = Position(e[at - 1]);
    const Point3D b = Position(nextFirst);
    for (std::int32_t m = 1; m <= rest; ++m) write(NewNode(a + (static_cast<double>(m) / (rest + 1)) * (b - a), 1));
  }
  // A side owns positions 0 .. n-2. Its node n-1 is the next side's corner (see SideNode), so
  // whatever was written at n-1 or beyond is cut.
  e[n - 1] = 0;
  e[n] = 0;
  return 0;
}

std::int16_t CoonsRun::MeasureCoonsSides() {
  // The corners are each side's first node; a triangle repeats corner 0 as corner 3.
  for (std::int32_t s = 0; s < 4; ++s) cornerNode_[s] = s < sides_ ? w_.sides[s][0] : 0;
  if (sides_ == 3) cornerNode_[3] = cornerNode_[0];
  for (std::int32_t s = 0; s < 4; ++s) corner_[s] = Position(cornerNode_[s]);

  for (std::int32_t s = 0; s < sides_; ++s) {
    const std::int32_t n = count_[s];
    double* l = w_.lengths[s];
    Point3D previous = Position(w_.sides[s][0]);
    double sum = 0.0;
    // l[m] is the length from the side's start to its node m+1, so l[n-2] is the whole side.
    for (std::int32_t m = 0; m + 1 < n; ++m) {
      const Point3D p = Position(SideNode(s, m + 1));
      sum += previous.Distance(p);
      l[m] = sum;
      previous = p;
    }
    // A side with no length, or with coordinates that are not finite, is refused.
    if (!std::isfinite(sum) || !(sum > 0.0)) return C(CoonsCode::kBadInput);
    total_[s] = sum;
  }
  // Sides 2 and 3 run against the patch's parameters: keep remaining lengths.
  for (std::int32_t s = 2; s < sides_; ++s)
    for (std::int32_t m = 0; m < count_[s] - 2; ++m) w_.lengths[s][m] = total_[s] - w_.lengths[s][m];
  return 0;
}

std::int32_t CoonsRun::SideNode(int s, std::int32_t m) const {
  if (m < count_[s] - 1) return w_.sides[s][m];
  // Past its own nodes a side ends at the next side's first corner; a triangle's side 2 wraps
  // round to corner 0.
  return cornerNode_[(s + 1) % 4 < sides_ ? (s + 1) % 4 : 0];
}

// For sides 0 and 1 this is the share of the side's length up to node m+1; for sides 2 and 3 it is
// the share from that node to the side's end.
double CoonsRun::Fraction(int s, std::int32_t m) const { return w_.lengths[s][m] / total_[s]; }

std::vector<Point3D> CoonsRun::BoundaryPolygon() const {
  std::vector<Point3D> polygon;
  for (std::int32_t s = 0; s < sides_; ++s)
    for (std::int32_t m = 0; m + 1 < count_[s]; ++m) polygon.push_back(Position(SideNode(s, m)));
  return polygon;
}

void CoonsRun::StartPlan(const PatchAreaCheck* check) {
  plan_ = check;
  planned_.clear();
  planSound_ = true;
}

bool CoonsRun::EndPlan() {
  plan_ = nullptr;
  planned_.clear();
  planned_.shrink_to_fit();
  return planSound_;
}

Point3D CoonsRun::Position(std::int32_t node) const {
  // Negative numbers are planned nodes: -1 is the first position recorded.
  if (node < 0 && static_cast<std::size_t>(-node) <= planned_.size()) return planned_[-node - 1];
  double x = 0.0, y = 0.0, z = 0.0;
  if (getNode_(node, &x, &y, &z) != 0) {
    // A failed read marks the run failed and yields the origin; callers check Failed afterwards.
    failed_ = true;
    return Point3D();
  }
  return Point3D(x, y, z);
}

std::int32_t CoonsRun::NewNode(const Point3D& p, std::int16_t flag) {
  // After a failure no more nodes are made, and 0 is returned.
  if (failed_) return 0;
  if (plan_ != nullptr) {
    planned_.push_back(p);
    // In a plan the node is only recorded, numbered -1, -2, ... in order.
    return -static_cast<std::int32_t>(planned_.size());
  }
  const std::int32_t node = addNode_(p.x, p.y, p.z, flag);
  // A node number below 1 from the callback fails the run.
  if (node < 1) {
    failed_ = true;
    return 0;
  }
  return node;
}

void CoonsRun::AddElement(std::initializer_list<std::int32_t> nodes, std::int16_t type, bool skipZero) {
  if (failed_) return;
  std::int32_t list[9] = {};
  int m = 0;
  for (std::int32_t node : nodes) {
    // With skipZero, a zero node, such as a failed NewNode returns, drops the whole element.
    if (skipZero && node == 0) return;
    list[m++] = node;
  }
  if (plan_ != nullptr) {
    // The corners: every node of a linear element, every second of a
    // quadratic one.
    const int step = type == 1 || type == 2 ? 2 : 1;
    Point3D corners[4];
    int n = 0;
    // Example: an 8-node quad's corners are its nodes 0, 2, 4 and 6.
    for (int k = 0; k < m && n < 4; k += step) corners[n++] = Position(list[k]);
    // One element without area makes the whole plan unsound, yet planning goes on over the
    // remaining elements.
    if (!plan_->HasArea(corners, n, 1)) planSound_ = false;
    return;
  }
  addElement_(list, type);
}

// ---- The four-sided grid --------------------------------------------------------

Point3D CoonsRun::CoonsQuadPoint(std::int32_t i, std::int32_t j) {
  const std::int32_t n0 = count_[0], n1 = count_[1];
  // s0 and s2 are the length fractions of column i on the bottom and top sides; t1 and t3 are
  // those of row j on the right and left sides.
  const double s0 = Fraction(0, i - 1);
  const double s2 = Fraction(2, n0 - i - 2);
  const double t1 = Fraction(1, j - 1);
  const double t3 = Fraction(3, n1 - j - 2);
  double xi = s0, eta = t3;
  // (xi, eta) is where the line joining the column's two side fractions meets the line joining the
  // row's two. d is 0 when those lines are parallel, and then the bottom and left fractions are
  // used. With evenly spaced opposite sides s0 = s2 and t1 = t3, so d = 1, xi = s0 and eta = t3.
  const double d = 1.0 - (s0 - s2) * (t3 - t1);
  if (d != 0.0) {
    xi = (s0 - t3 * (s0 - s2)) / d;
    eta = (t3 - s0 * (t3 - t1)) / d;
  }
  const Point3D a = Position(w_.sides[0][i]);
  const Point3D c = Position(w_.sides[2][n0 - 1 - i]);
  const Point3D b = Position(w_.sides[1][j]);
  const Point3D dd = Position(w_.sides[3][n1 - 1 - j]);
  // The two side interpolants are summed and the bilinear interpolant of the four corners is taken
  // off, so at xi or eta of 0 or 1 the point lies on the boundary.
  return (1 - eta) * a + eta * c + (1 - xi) * dd + xi * b - (1 - xi) * (1 - eta) * corner_[0] -
         xi * (1 - eta) * corner_[1] - xi * eta * corner_[2] - (1 - xi) * eta * corner_[3];
}

void CoonsRun::SplitCoonsCell(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
  // The shorter diagonal cuts the cell into two triangles.
  if (CutAlongAc(Position(a), Position(b), Position(c), Position(d))) {
    AddElement({a, b, c}, type_, false);
    AddElement({a, c, d}, type_, false);
  } else {
    AddElement({a, b, d}, type_, false);
    AddElement({b, c, d}, type_, false);
  }
}

std::int32_t CoonsRun::QuadMidColumnNode(std::int32_t c, std::int32_t j) {
  // Rows 0 and n1-1 lie on the bottom and top sides; every other row makes an interior node.
  if (j == 0) return w_.sides[0][c];
  if (j == count_[1] - 1) return w_.sides[2][count_[0] - 1 - c];
  return NewNode(CoonsQuadPoint(c, j), 0);
}

void CoonsRun::MeshQuad() {
  const std::int32_t n0 = count_[0], n1 = count_[1];
  std::int32_t* prev = w_.previousLine;
  std::int32_t* cur = w_.currentLine;
  // Column 0: C0, then side 3 from its end back to C3.
  prev[0] = cornerNode_[0];
  for (std::int32_t j = 1; j < n1; ++j) prev[j] = w_.sides[3][n1 - 1 - j];

  const std::int32_t step = quadratic_ ? 2 : 1;
  // Quadratic runs step two columns at a time, and the column between them is the mid-side column;
  // an odd n0 makes the last step land on column n0-1.
  for (std::int32_t i = step; i < n0; i += step) {
    for (std::int32_t j = 0; j < n1; ++j) {
      // The last column is side 1, ending at corner 2.
      if (i == n0 - 1)
        cur[j] = j < n1 - 1 ? w_.sides[1][j] : cornerNode_[2];
      else if (j == 0)
        cur[j] = w_.sides[0][i];
      else if (j == n1 - 1)
        cur[j] = w_.sides[2][n0 - 1 - i];
      else
        cur[j] = NewNode(CoonsQuadPoint(i, j), 0);
    }

    // Each cell runs prev[j-1], cur[j-1], cur[j], prev[j]: left-bottom, right-bottom, right-top,
    // left-top.
    if (!quadratic_) {
      for (std::int32_t j = 1; j < n1; ++j) {
        if (type_ == 3)
          SplitCoonsCell(prev[j - 1], cur[j - 1], cur[j], prev[j]);
        else
          AddElement({prev[j - 1], cur[j - 1], cur[j], prev[j]}, type_, true);
      }
    } else {
      // below and above are the mid-column nodes at corner rows j-2 and j; each is made once and
      // shared by the two cells that meet there.
      std::int32_t below = QuadMidColumnNode(i - 1, 0);
      for (std::int32_t j = 2; j < n1; j += 2) {
        const std::int32_t above = QuadMidColumnNode(i - 1, j);
        if (type_ == 2) {
          // The nodes alternate corner and mid-side, going round the bottom, right, top and left
          // of the cell.
          AddElement({prev[j - 2], below, cur[j - 2], cur[j - 1], cur[j], above, prev[j], prev[j - 1]}, 2, true);
        } else {
          const std::int32_t a = prev[j - 2], b = cur[j - 2], c = cur[j], d = prev[j];
          // The cell centre becomes the mid-side node of whichever diagonal splits the cell into
          // two 6-node triangles.
          const std::int32_t e = NewNode(CoonsQuadPoint(i - 1, j - 1), 0);
          if (CutAlongAc(Position(a), Position(b), Position(c), Position(d))) {
            AddElement({a, below, b, cur[j - 1], c, e}, 1, false);
            AddElement({a, e, c, above, d, prev[j - 1]}, 1, false);
          } else {
            AddElement({a, below, b, e, d, prev[j - 1]}, 1, false);
            AddElement({b, cur[j - 1], c, above, d, e}, 1, false);
          }
        }
        below = above;
      }
    }
    // The current column becomes the previous one, and the other buffer is refilled for the next
    // column.
    std::swap(prev, cur);
  }
}
