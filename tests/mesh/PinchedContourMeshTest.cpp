// Outer contours that touch themselves at one node (a piece hanging from the
// rest by that node alone, as a host draws a hinged part), meshed through the
// mesh object: each meshes soundly, its pinch node one mesh node of both
// parts, or is refused with the log saying why; never a crash.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mesh/engines/MeshPipelineState.h"
#include "tests/mesh/MeshingFixture.h"
#include "tests/mesh/SoundMesh.h"

namespace {

constexpr double kPi = std::numbers::pi;

struct Point {
  double x, y;
};

bool InPolygon(const std::vector<Point>& p, double x, double y) {
  bool in = false;
  for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
    if ((p[i].y > y) != (p[j].y > y) && x < p[j].x + (y - p[j].y) * (p[i].x - p[j].x) / (p[i].y - p[j].y)) in = !in;
  return in;
}

// A pinched outline: the host polygon (counter-clockwise, the pinch node at
// position 0), the piece hanging from the pinch node (its other nodes, in
// the order drawn) and the holes; all in the unit square's frame.
struct Pinched {
  std::vector<Point> host;
  std::vector<Point> piece;
  std::vector<std::vector<Point>> holes;
};

enum class Host { Corner, EdgeMiddle, BetweenHoles };
enum class Piece { Ear, Lobe, EarInward, LobeInward };

// A triangle (ear) or quadrilateral (lobe) of the given opening and length
// hanging from a corner of the unit square or from the middle of its lower
// edge (between two square holes for BetweenHoles): out of the square, or
// into it as a pocket (at half the length) that the outline leaves empty.
// Reversed: its nodes drawn the other way round, so that the outline
// crosses itself at the pinch node instead of touching there.
Pinched MakePinched(Host host, Piece piece, double openingDegrees, double length, bool reversed) {
  Pinched p;
  const bool inward = piece == Piece::EarInward || piece == Piece::LobeInward;
  double centre = 0.0;
  if (host == Host::Corner) {
    p.host = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    centre = inward ? 0.25 * kPi : 1.25 * kPi;
  } else {
    p.host = {{0.5, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    centre = inward ? 0.5 * kPi : 1.5 * kPi;
    if (host == Host::BetweenHoles)
      p.holes = {{{0.05, 0.05}, {0.05, 0.3}, {0.3, 0.3}, {0.3, 0.05}},
                 {{0.7, 0.05}, {0.7, 0.3}, {0.95, 0.3}, {0.95, 0.05}}};
  }
  const double half = openingDegrees * kPi / 360.0;
  const double r = inward ? 0.5 * length : length;
  const Point o = p.host[0];
  auto at = [&](double angle, double radius) {
    return Point{o.x + radius * std::cos(angle), o.y + radius * std::sin(angle)};
  };
  // Drawn counter-clockwise out of the square, clockwise into it: the
  // outline touches itself at the pinch node.
  p.piece.push_back(at(centre - half, r));
  if (piece == Piece::Lobe || piece == Piece::LobeInward) p.piece.push_back(at(centre, 1.2 * r));
  p.piece.push_back(at(centre + half, r));
  if (reversed != inward) std::reverse(p.piece.begin(), p.piece.end());
  return p;
}

// The outer contour as drawn: from the pinch node (host, pinch node, piece)
// or from the host's next node (host, pinch node, piece, pinch node).
std::vector<Point> Outline(const Pinched& p, bool fromPinch) {
  std::vector<Point> out;
  if (fromPinch) {
    out = p.host;
    out.push_back(p.host[0]);
    out.insert(out.end(), p.piece.begin(), p.piece.end());
  } else {
    out.assign(p.host.begin() + 1, p.host.end());
    out.push_back(p.host[0]);
    out.insert(out.end(), p.piece.begin(), p.piece.end());
    out.push_back(p.host[0]);
  }
  return out;
}

double PolygonArea(const std::vector<Point>& p) {
  double twice = 0.0;
  for (std::size_t k = 0; k < p.size(); ++k) {
    const Point& a = p[k];
    const Point& b = p[(k + 1) % p.size()];
    twice += (a.x - p[0].x) * (b.y - p[0].y) - (b.x - p[0].x) * (a.y - p[0].y);
  }
  return twice / 2.0;
}

struct Placement {
  const char* name;
  double scale, offset;
};

// What meshing the pinched outline at the placement gave: "" when the model
// refused it, or the mesh is sound (areas summing to the region's, the
// pinch node one mesh node used by both parts), or the meshing was refused
// cleanly with a logged reason; else what is wrong.
std::string MeshPinched(const Pinched& p, bool fromPinch, const Placement& at, LONG type, double size,
                        bool* meshed = nullptr) {
  if (meshed != nullptr) *meshed = false;
  auto place = [&](const std::vector<Point>& in) {
    std::vector<FigurePoint> out;
    for (const Point& q : in) out.push_back({at.offset + at.scale * q.x, at.offset + at.scale * q.y});
    return out;
  };
  MeshedModel s;
  if (s.Figure(place(Outline(p, fromPinch)), false) < 1) return "";
  for (const auto& hole : p.holes)
    if (s.Figure(place(hole), true) < 1) return "";
  if (!s.Mesh(type, size * at.scale, size * at.scale)) {
    if (MeshLogText().empty()) return "refused without a logged reason";
    return sound_mesh::FailureProblem(*s.model, s.mesh->Mesh());
  }
  if (meshed != nullptr) *meshed = true;
  const MeshData& m = s.mesh->Mesh();
  const std::string problem = sound_mesh::MeshProblem(*s.model, m, type);
  if (!problem.empty()) return problem;
  // The region's area: the host and the piece, less the holes.
  std::vector<Point> piece = {p.host[0]};
  piece.insert(piece.end(), p.piece.begin(), p.piece.end());
  double area = PolygonArea(p.host) + PolygonArea(piece);
  for (const auto& hole : p.holes) area -= std::fabs(PolygonArea(hole));
  // Each element's area about its first node, so that far from the origin
  // the coordinates cancel before they are multiplied.
  double covered = 0.0;
  for (const auto& e : m.elements) covered += sound_mesh::TwiceArea(m, e) / 2.0;
  covered /= at.scale * at.scale;
  if (!(std::fabs(covered - area) <= 1e-9 * area))
    return "the elements cover " + std::to_string(covered) + " of " + std::to_string(area);
  // The pinch node: one model node, one mesh node, in elements of both parts.
  int pinch = -1;
  for (const auto& [id, node] : s.model->m_nodes)
    if (node.x == at.offset + at.scale * p.host[0].x && node.y == at.offset + at.scale * p.host[0].y) {
      if (pinch >= 0) return "two model nodes at the pinch";
      pinch = node.meshIndex;
    }
  bool inHost = false, inPiece = false;
  for (const auto& e : m.elements) {
    if (std::find(e.begin(), e.end(), pinch) == e.end()) continue;
    double cx = 0.0, cy = 0.0;
    for (const int v : e) {
      cx += (m.nodeX[static_cast<std::size_t>(v)] - at.offset) / at.scale;
      cy += (m.nodeY[static_cast<std::size_t>(v)] - at.offset) / at.scale;
    }
    cx /= static_cast<double>(e.size());
    cy /= static_cast<double>(e.size());
    (InPolygon(piece, cx, cy) ? inPiece : inHost) = true;
  }
  // A pocket is no part: elements of the host only (on its two sides, as the
  // boundary check above has it) use the pinch node.
  if (!inHost || inPiece == (PolygonArea(piece) < 0.0)) return "the pinch node is not shared by both parts";
  return "";
}

const Placement kOrigin{"at the origin", 1.0, 0.0};

// A unit square with a thin ear hanging from (0, 0), drawn from the pinch
// node: the point once sought beside the ear for carving lay outside the
// triangulation's hull, and locating it walked into outer space.
TEST(PinchedContour, EarDrawnFromThePinchNodeMeshes) {
  Pinched p;
  p.host = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  p.piece = {{-0.23225012354308391, -0.18989439200308744}, {-0.18989439200308741, -0.23225012354308394}};
  for (const double size : {2.0, 0.5, 0.1})
    for (const LONG type : {0, 1}) {
      SCOPED_TRACE("size " + std::to_string(size) + ", type " + std::to_string(type));
      bool meshed = false;
      EXPECT_EQ(MeshPinched(p, true, kOrigin, type, size, &meshed), "") << MeshLogText();
      EXPECT_TRUE(meshed) << MeshLogText();
    }
}

// Ears and lobes out of the square and pockets into it, at a corner, at the
// middle of an edge and there between two holes, of every opening and
// length, touching (drawn the way round that keeps them apart from the
// rest) or crossing at the pinch node (drawn the other way), drawn from the
// pinch node or from another. Each case meshes at one element size, place
// and element type in turn, so that every combination of the three comes
// up; VASKERIN_PINCHED_ALL=1 meshes every case at all of them. A touching
// outline must mesh, unless the model merged two of its nodes (closer than
// its absolute node reuse distance, 2^-23, which the smallest ears at scale
// 1e-3 are); a crossing one must be refused by the model or the meshing.
TEST(PinchedContour, EarsLobesAndPocketsAtAPinchNode) {
  const Placement placements[] = {kOrigin, {"far from the origin", 1.0, 1e6}, {"at scale 1e-3", 1e-3, 0.0},
                                  {"at scale 1e3", 1e3, 0.0}};
  const double sizes[] = {2.0, 0.5, 0.1};
  const char* env = std::getenv("VASKERIN_PINCHED_ALL");
  const bool all = env != nullptr && *env != 0;
  struct Case {
    Host host;
    Piece piece;
    double opening, length;
    bool crossing, fromPinch;
  };
  std::vector<Case> cases;
  for (const Host host : {Host::Corner, Host::EdgeMiddle, Host::BetweenHoles})
    for (const Piece piece : {Piece::Ear, Piece::Lobe, Piece::EarInward, Piece::LobeInward})
      for (const double opening : {0.5, 5.0, 30.0, 60.0})
        for (const double length : {0.01, 0.1, 1.0})
          for (const bool crossing : {false, true})
            for (const bool fromPinch : {true, false})
              cases.push_back({host, piece, opening, length, crossing, fromPinch});
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const Case& c = cases[index];
    const Pinched p = MakePinched(c.host, c.piece, c.opening, c.length, c.crossing);
    // The closest two nodes of the figure, in the unit square's frame.
    std::vector<Point> figure = p.host;
    figure.insert(figure.end(), p.piece.begin(), p.piece.end());
    double closest = 1e300;
    for (std::size_t i = 0; i < figure.size(); ++i)
      for (std::size_t j = 0; j < i; ++j)
        closest = std::min(closest, std::hypot(figure[i].x - figure[j].x, figure[i].y - figure[j].y));
    for (std::size_t combination = 0; combination < 24; ++combination) {
      if (!all && combination != index % 24) continue;
      const double size = sizes[combination % 3];
      const Placement& at = placements[(combination / 3) % 4];
      const LONG type = LONG(combination / 12);
      char name[200];
      std::snprintf(name, sizeof name, "host %d, piece %d, opening %g, length %g, %s, from %s, size %g, %s, type %ld",
                    int(c.host), int(c.piece), c.opening, c.length, c.crossing ? "crossing" : "touching",
                    c.fromPinch ? "the pinch node" : "another node", size, at.name, long(type));
      bool meshed = false;
      EXPECT_EQ(MeshPinched(p, c.fromPinch, at, type, size, &meshed), "") << name << "\n" << MeshLogText();
      if (c.crossing)
        EXPECT_FALSE(meshed) << name;
      else if (at.scale * closest > std::ldexp(1.0, -22))
        EXPECT_TRUE(meshed) << name << "\n" << MeshLogText();
    }
  }
}

// A hole that touches itself at one node: two lobes, drawn from the pinch
// node or from another; both are left empty.
TEST(PinchedContour, HoleOfTwoLobesMeshes) {
  Pinched p;
  p.host = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const std::vector<std::vector<Point>> holes = {
      {{0.5, 0.5}, {0.3, 0.4}, {0.3, 0.6}, {0.5, 0.5}, {0.7, 0.6}, {0.7, 0.4}},
      {{0.3, 0.4}, {0.3, 0.6}, {0.5, 0.5}, {0.7, 0.6}, {0.7, 0.4}, {0.5, 0.5}}};
  const Placement placements[] = {kOrigin, {"far from the origin", 1.0, 1e6}, {"at scale 1e-3", 1e-3, 0.0}};
  for (const auto& hole : holes)
    for (const Placement& at : placements)
      for (const double size : {0.5, 0.05})
        for (const LONG type : {0, 1}) {
          SCOPED_TRACE(std::string(at.name) + ", size " + std::to_string(size) + ", type " + std::to_string(type));
          p.holes = {hole};
          MeshedModel s;
          auto place = [&](const std::vector<Point>& in) {
            std::vector<FigurePoint> out;
            for (const Point& q : in) out.push_back({at.offset + at.scale * q.x, at.offset + at.scale * q.y});
            return out;
          };
          ASSERT_GT(s.Figure(place(p.host), false), 0);
          ASSERT_GT(s.Figure(place(hole), true), 0);
          ASSERT_TRUE(s.Mesh(type, size * at.scale, size * at.scale)) << MeshLogText();
          EXPECT_EQ(sound_mesh::MeshProblem(*s.model, s.mesh->Mesh(), type), "");
          double covered = 0.0;
          for (const auto& e : s.mesh->Mesh().elements) covered += sound_mesh::TwiceArea(s.mesh->Mesh(), e) / 2.0;
          EXPECT_NEAR(covered / (at.scale * at.scale), 1.0 - 2 * 0.02, 1e-9);
        }
}

}  // namespace
