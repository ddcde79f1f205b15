#include "contour/LAS_Solver.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "geometry/Transform2D.h"

namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;
}  // namespace

LAS_Solver::LAS_Solver(double tolerance) : Solver2d(tolerance) {
  nodes.reserve(20);
  elements.reserve(20);
  sortedNodes.reserve(20);
  loops.reserve(20);
}

LAS_Solver::~LAS_Solver() {
  for (LasLoop* l : loops) delete l;
  for (LAS_Element* e : elements) delete e;
  for (LasNode* n : nodes) delete n;
}

// ---- Building the arrangement ---------------------------------------------------------

std::int32_t LAS_Solver::AddNode(const Point2D& p) {
  for (std::size_t i = 0; i < nodes.size(); ++i)
    if (PointsCoincide(nodes[i]->point, p)) return static_cast<std::int32_t>(i);
  const auto index = static_cast<std::int32_t>(nodes.size());
  nodes.push_back(new LasNode(p, this, index));
  return index;
}

std::int32_t LAS_Solver::AddLine(const Point2D& start, const Point2D& end) {
  const std::int32_t i0 = AddNode(start), i1 = AddNode(end);
  if (i0 == i1) return -1;
  auto line = std::make_unique<LAS_Line>(i0, i1, this);
  for (std::size_t i = 0; i < elements.size(); ++i)
    if (elements[i]->kind == 0 && elements[i]->LineEquals(*line)) return static_cast<std::int32_t>(i);
  nodes[static_cast<std::size_t>(i0)]->AddIncident(line.get());
  nodes[static_cast<std::size_t>(i1)]->AddIncident(line.get());
  elements.push_back(line.release());
  return static_cast<std::int32_t>(elements.size()) - 1;
}

std::int32_t LAS_Solver::AddArc(const Point2D& start, const Point2D& end, const Point2D& centre, double sweep) {
  if (!std::isfinite(sweep)) return -1;
  if (std::fabs(std::fabs(sweep) - kTwoPi) <= Tolerance()) {
    // The halves are added as they are: a coarse tolerance, which would take
    // them for full circles too, cannot split them further.
    const Point2D m = centre + Rotation2D(sweep / 2.0).Apply(start - centre);
    AddArcPiece(start, m, centre, sweep / 2.0);
    return AddArcPiece(m, end, centre, sweep / 2.0);
  }
  return AddArcPiece(start, end, centre, sweep);
}

std::int32_t LAS_Solver::AddArcPiece(const Point2D& start, const Point2D& end, const Point2D& centre, double sweep) {
  const std::int32_t i0 = AddNode(start), i1 = AddNode(end), i2 = AddNode(centre);
  if (i0 == i1) return -1;
  auto arc = std::make_unique<LAS_Arc>(i0, i1, i2, sweep, this);
  for (std::size_t i = 0; i < elements.size(); ++i)
    if (elements[i]->kind == 1 && static_cast<LAS_Arc*>(elements[i])->ArcEquals(*arc))
      return static_cast<std::int32_t>(i);
  nodes[static_cast<std::size_t>(i0)]->AddIncident(arc.get());
  nodes[static_cast<std::size_t>(i1)]->AddIncident(arc.get());
  elements.push_back(arc.release());
  return static_cast<std::int32_t>(elements.size()) - 1;
}

void LAS_Solver::AddContourEdges(const LAContour* c, std::int32_t closed) {
  if (c == nullptr || c->empty()) return;
  if (c->size() == 1 && (*c)[0].type != 1) return;
  const std::size_t n = c->size(), last = closed != 0 ? n : n - 1;
  for (std::size_t i = 0; i < last; ++i) {
    const LAEdge& e = (*c)[i];
    const Point2D& next = (*c)[i + 1 < n ? i + 1 : 0].start;
    if (e.type == 1) AddArc(e.start, next, e.centre, e.sweep);
    else if (e.type == 0) AddLine(e.start, next);
  }
}

std::int32_t LAS_Solver::AddTreeEdges(ProComplexContour* tree) {
  if (tree == nullptr) return 0;
  const std::int32_t n = tree->GetChildCount();
  for (std::int32_t i = 0; i < n; ++i) {
    ProSolidContour* s = tree->GetChild(static_cast<std::uint32_t>(i));
    const std::int32_t holes = s->GetChildCount();
    for (std::int32_t h = 0; h < holes; ++h) AddContourEdges(s->GetChild(static_cast<std::uint32_t>(h)), 1);
    AddContourEdges(s, 1);
  }
  return n;
}

void LAS_Solver::RemoveElement(LAS_Element* e) {
  if (e == nullptr) return;
  const auto it = std::find(elements.begin(), elements.end(), e);
  if (it == elements.end()) return;
  nodes[static_cast<std::size_t>(e->start)]->RemoveIncident(e);
  nodes[static_cast<std::size_t>(e->end)]->RemoveIncident(e);
  elements.erase(it);
  delete e;
}

void LAS_Solver::RemoveIsolatedNodes() {
  std::vector<char> used(nodes.size(), 0);
  for (const LAS_Element* e : elements) {
    used[static_cast<std::size_t>(e->start)] = used[static_cast<std::size_t>(e->end)] = 1;
    if (e->kind == 1 && static_cast<const LAS_Arc*>(e)->centre >= 0)
      used[static_cast<std::size_t>(static_cast<const LAS_Arc*>(e)->centre)] = 1;
  }
  for (std::size_t k = nodes.size(); k-- > 0;) {
    if (used[k] != 0) continue;
    const auto ki = static_cast<std::int32_t>(k);
    for (LAS_Element* e : elements) {
      if (e->start > ki) --e->start;
      if (e->end > ki) --e->end;
      if (e->kind == 1 && static_cast<LAS_Arc*>(e)->centre > ki) --static_cast<LAS_Arc*>(e)->centre;
    }
    sortedNodes.erase(std::remove(sortedNodes.begin(), sortedNodes.end(), nodes[k]), sortedNodes.end());
    delete nodes[k];
    nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(k));
  }
  for (std::size_t i = 0; i < nodes.size(); ++i) nodes[i]->index = static_cast<std::int32_t>(i);
}

bool LAS_Solver::SplitElement(LAS_Element* e, const Point2D& p) {
  // The split point must become a node of its own, or a piece would be
  // refused and the element's boundary lost.
  const std::int32_t ip = AddNode(p);
  if (ip == e->start || ip == e->end) return false;
  const Point2D at = NodePoint(ip);
  if (e->kind == 1) {
    std::vector<Arc2D> pieces;
    if (static_cast<LAS_Arc*>(e)->SplitArc(at, pieces) == 0 || pieces.size() != 2) return false;
    const auto* arc = static_cast<LAS_Arc*>(e);
    const Point2D c = arc->CentrePoint(), s = arc->StartPoint(), en = arc->EndPoint();
    AddArc(s, at, c, pieces[0].sweep);
    AddArc(at, en, c, pieces[1].sweep);
  } else {
    std::vector<ImplicitSegment2D> pieces;
    if (static_cast<LAS_Line*>(e)->SplitLine(at, pieces) == 0 || pieces.size() != 2) return false;
    AddLine(e->StartPoint(), at);
    AddLine(at, e->EndPoint());
  }
  RemoveElement(e);
  return true;
}

std::int32_t LAS_Solver::SplitElementAt(std::int32_t i) {
  LAS_Element* a = elements[static_cast<std::size_t>(i)];
  const std::size_t count = elements.size();
  std::vector<Point2D> contacts;
  contacts.reserve(4);
  for (std::size_t j = static_cast<std::size_t>(i) + 1; j < count && j < elements.size(); ++j) {
    LAS_Element* b = elements[j];
    a->Intersect(b, contacts, 0);
    for (const Point2D& p : contacts) {
      const bool ea = a->HasEndAt(p) != 0, eb = b->HasEndAt(p) != 0;
      if (ea && eb) continue;
      bool split = false;
      if (!ea) split = SplitElement(a, p);
      if (!eb) split = SplitElement(b, p) || split;
      if (split) return 0;
    }
  }
  return 1;
}

std::int32_t LAS_Solver::SplitAtIntersections() {
  std::size_t i = 0, repeats = 0;
  while (i < elements.size()) {
    // A position examined again after every split; rounding could make a
    // split repeat without end, so the repeats are bounded.
    if (SplitElementAt(static_cast<std::int32_t>(i)) == 1 || ++repeats > 4 * elements.size() + 16) {
      ++i;
      repeats = 0;
    }
  }
  return static_cast<std::int32_t>(elements.size());
}

void LAS_Solver::SortNodes() {
  for (LasNode* n : nodes) {
    auto it = std::find_if(sortedNodes.begin(), sortedNodes.end(), [n](const LasNode* s) {
      return s->point.x > n->point.x || (s->point.x == n->point.x && s->point.y > n->point.y);
    });
    sortedNodes.insert(it, n);
  }
}

LasNode* LAS_Solver::NodeAt(std::int32_t i) const {
  return i >= 0 && static_cast<std::size_t>(i) < nodes.size() ? nodes[static_cast<std::size_t>(i)] : nullptr;
}

LAS_Element* LAS_Solver::ElementAt(std::int32_t i) const {
  return i >= 0 && static_cast<std::size_t>(i) < elements.size() ? elements[static_cast<std::size_t>(i)] : nullptr;
}

LAS_Arc* LAS_Solver::ArcAt(std::int32_t i) const {
  LAS_Element* e = ElementAt(i);
  return e != nullptr && e->kind == 1 ? static_cast<LAS_Arc*>(e) : nullptr;
}

LAS_Line* LAS_Solver::LineAt(std::int32_t i) const {
  LAS_Element* e = ElementAt(i);
  return e != nullptr && e->kind == 0 ? static_cast<LAS_Line*>(e) : nullptr;
}

std::int32_t LAS_Solver::IndexOfNode(const LasNode* n) const {
  const auto it = std::find(nodes.begin(), nodes.end(), n);
  return it == nodes.end() ? -1 : static_cast<std::int32_t>(it - nodes.begin());
}

std::int32_t LAS_Solver::IndexOfElement(const LAS_Element* e) const {
  const auto it = std::find(elements.begin(), elements.end(), e);
  return it == elements.end() ? -1 : static_cast<std::int32_t>(it - elements.begin());
}

// ---- Faces, classification, merging, result ------------------------------------------

void LAS_Solver::WalkFaces() {
  for (std::size_t i = 0; i < sortedNodes.size(); ++i) LasWalkFaces(sortedNodes[i], nullptr, nullptr, 0);
}

std::int32_t LAS_Solver::LoopInTree(const LAContour& c, ProComplexContour* tree) {
  if (tree == nullptr) return 0;
  const std::int32_t n = tree->GetChildCount();
  for (std::int32_t i = 0; i < n; ++i) {
    ProSolidContour* s = tree->GetChild(static_cast<std::uint32_t>(i));
    const std::int32_t holes = s->GetChildCount();
    for (std::int32_t h = 0; h < holes; ++h) {
      auto* hole = dynamic_cast<ProEmptyContour*>(s->GetChild(static_cast<std::uint32_t>(h)));
      if (hole != nullptr && ContourRelation(*hole, c) == 0) return 0;
    }
    if (ContourRelation(*s, c) == 0) return 1;
  }
  return 0;
}

void LAS_Solver::ClassifyLoops(ProComplexContour* a, ProComplexContour* b, std::int32_t code) {
  for (LasLoop* l : loops) {
    const std::unique_ptr<LAContour> c(l->ToContour());
    const bool inA = LoopInTree(*c, a) != 0, inB = LoopInTree(*c, b) != 0;
    switch (code) {
      case kUnion: l->keep = inA || inB ? 1 : 0; break;
      case kDifference: l->keep = inA && !inB ? 1 : 0; break;
      case kIntersection: l->keep = inA && inB ? 1 : 0; break;
      default: l->keep = 0; break;
    }
  }
}

std::int32_t LAS_Solver::MergeLoopAt(std::size_t i) {
  for (std::size_t j = i + 1; j < loops.size(); ++j) {
    if (loops[j]->keep != loops[i]->keep) continue;
    LasLoop* merged = loops[i]->Merge(*loops[j]);
    if (merged == nullptr) continue;
    merged->keep = loops[i]->keep;
    delete loops[i];
    delete loops[j];
    loops[i] = merged;
    loops.erase(loops.begin() + static_cast<std::ptrdiff_t>(j));
    return 1;
  }
  return 0;
}

void LAS_Solver::MergeLoops() {
  std::size_t i = 0;
  while (i < loops.size())
    if (MergeLoopAt(i) == 0) ++i;  // every merge removes a loop, so this ends
}

ProComplexContour* LAS_Solver::BuildResult(ProContourFactory* factory) {
  LasNestTree nest(this);
  nest.InsertAll(loops);
  return nest.BuildComplex(factory);
}

ProComplexContour* LAS_Solver::BooleanContours(ProComplexContour* a, ProComplexContour* b, std::int32_t code,
                                               ProContourFactory* factory) {
  if (factory == nullptr) return nullptr;
  AddTreeEdges(a);
  AddTreeEdges(b);
  SplitAtIntersections();
  SortNodes();
  WalkFaces();
  ClassifyLoops(a, b, code);
  MergeLoops();
  return BuildResult(factory);
}

ProComplexContour* LAS_Solver::UniteContours(ProComplexContour* a, ProComplexContour* b, ProContourFactory* f) {
  return BooleanContours(a, b, kUnion, f);
}

ProComplexContour* LAS_Solver::SubtractContours(ProComplexContour* a, ProComplexContour* b, ProContourFactory* f) {
  return BooleanContours(a, b, kDifference, f);
}

ProComplexContour* LAS_Solver::IntersectContours(ProComplexContour* a, ProComplexContour* b,
                                                 ProContourFactory* f) {
  return BooleanContours(a, b, kIntersection, f);
}

ProComplexContour* LAS_Solver::NormalizeContours(ProComplexContour* a, ProContourFactory* factory) {
  return BooleanContours(a, nullptr, kUnion, factory);
}

ProComplexContour* LAS_Solver::UniteAll(const std::vector<ProComplexContour*>& trees, ProContourFactory* factory) {
  if (trees.empty()) return nullptr;
  ProComplexContour* result = trees[0];
  for (std::size_t i = 1; i < trees.size(); ++i) {
    // Each union starts from an empty arrangement: a solver keeps what its
    // operation left.
    LAS_Solver step(Tolerance());
    ProComplexContour* next = step.UniteContours(result, trees[i], factory);
    if (result != trees[0]) delete result;
    result = next;
  }
  return result;
}

void LAS_Solver::ClipSegmentToTree(ProComplexContour* tree, const ImplicitSegment2D& s,
                                   std::vector<ImplicitSegment2D>& out) {
  const Point2D d = s.End() - s.Start();
  const bool byX = std::fabs(d.x) > std::fabs(d.y);
  AddTreeEdges(tree);
  std::vector<Point2D> sorted, found;
  found.reserve(20);
  // The segment's own ends bound its first and last pieces.
  InsertPointSorted(s.Start(), sorted, true, byX);
  InsertPointSorted(s.End(), sorted, true, byX);
  for (LAS_Element* e : elements) {
    found.clear();
    if (e->kind == 1) IntersectArcSegment(static_cast<LAS_Arc*>(e)->ToArc2D(), s, found, nullptr);
    else IntersectSegments(e->ToSegment(), s, found, nullptr);
    for (const Point2D& p : found) InsertPointSorted(p, sorted, true, byX);
  }
  if (sorted.size() < 2 || tree == nullptr) return;
  for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
    const ImplicitSegment2D piece(sorted[i], sorted[i + 1]);
    if (PointInComplexContour(*tree, SegmentMidPoint(piece))) out.push_back(piece);
  }
}
