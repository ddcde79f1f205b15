// Outlines with a point very near a side it does not end at, meshed through
// the mesh object: an ear hugging a side beside a pocket and a comb with a
// sharp fan at a tooth corner, at every scale and place and in both element
// types; and where the preparation takes a point of one figure as lying on a
// side of another, the log names both.
//
// VASKERIN_NEAR_SIDE_SWEEP=n meshes n random pinched outlines (NearSideSweep.h)
// in both element types and prints how many were refused: those whose
// figures keep apart by how near a point comes to a side of its own figure
// (over the perimeter), and those with a node of one figure within 1e-4 of a
// side's length of another figure's side (VASKERIN_TEST_SEED replays another
// set, VASKERIN_NEAR_SIDE_VERBOSE prints each refusal's log).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mesh/engines/MeshPipelineState.h"
#include "tests/mesh/MeshingFixture.h"
#include "tests/mesh/NearSideSweep.h"
#include "tests/mesh/SoundMesh.h"

namespace {

struct Placement {
  double scale, x, y;
};

std::vector<FigurePoint> Place(const std::vector<FigurePoint>& ring, const Placement& at) {
  std::vector<FigurePoint> out = ring;
  for (FigurePoint& p : out) {
    p.x = at.x + at.scale * p.x, p.y = at.y + at.scale * p.y;
    p.px = at.x + at.scale * p.px, p.py = at.y + at.scale * p.py;
  }
  return out;
}

// |signed area| of a ring of straight sides, about its first point.
double RingArea(const std::vector<FigurePoint>& ring) {
  double twice = 0.0;
  for (std::size_t k = 0; k < ring.size(); ++k) {
    const FigurePoint& a = ring[k];
    const FigurePoint& b = ring[(k + 1) % ring.size()];
    twice += (a.x - ring[0].x) * (b.y - ring[0].y) - (b.x - ring[0].x) * (a.y - ring[0].y);
  }
  return std::fabs(twice) / 2.0;
}

// Sum of the elements' areas, each about its first node.
double CoveredArea(const MeshData& m) {
  double covered = 0.0;
  for (const auto& e : m.elements) covered += sound_mesh::TwiceArea(m, e) / 2.0;
  return covered;
}

bool LogSays(const std::string& what) { return MeshLogText().find(what) != std::string::npos; }

// The first error of the meshing log ("" when there is none).
std::string FirstError() {
  for (const MESH_LogItem& item : GetMeshLog()->Items())
    if (item.level == MESH_LOG_ERROR) return std::string(item.text.c_str());
  return "";
}

// A tiny ear hanging from (0, 0) along the bottom side (its outer node
// 9.25e-5 below the side, 1.8e-3 from the corner) and a pocket into the
// rectangle at the same node, drawn clockwise from the ear's outer node; the
// top and the right side are arcs about (0.5, -1.9238401466130506) and
// (0.72359845735150996, 0.36453477351300545). The preparation took the ear's
// node, a node of the outline itself, as lying on the bottom side (its band
// is 1e-4 of the side's length) and folded the ear onto the side.
const double kTopRadius = std::hypot(0.5, 0.7290695470260109 + 1.9238401466130506);
const double kRightRadius = std::hypot(1 - 0.72359845735150996, 0.7290695470260109 - 0.36453477351300545);
const std::vector<FigurePoint> kEarAndPocket = {{0.001798276293338604, -9.2502263536196707e-05},
                                                {0, 0},
                                                {0, 0.7290695470260109, true, 0.5, -1.9238401466130506 + kTopRadius},
                                                {1, 0.7290695470260109, true, 0.72359845735150996 + kRightRadius,
                                                 0.36453477351300545},
                                                {1, 0},
                                                {0, 0},
                                                {0.36767562583341235, 0.19642349398109066},
                                                {0.55386933926175874, 0.32415184634950361},
                                                {0.34828447728993162, 0.21800974779062754},
                                                {0, 0},
                                                {0.001669698463191073, -4.5414095061791578e-05}};

TEST(NearSideMesh, EarHuggingASideBesideAPocketMeshes) {
  const Placement placements[] = {{1, 0, 0}, {1e-2, 0, 0}, {1e3, 0, 0}, {1, 1e6, -1e6}};
  for (const Placement& at : placements)
    for (const long type : {0L, 1L}) {
      SCOPED_TRACE("scale " + std::to_string(at.scale) + " at (" + std::to_string(at.x) + ", " +
                   std::to_string(at.y) + "), type " + std::to_string(type));
      MeshedModel s;
      ASSERT_GT(s.Figure(Place(kEarAndPocket, at), false), 0);
      ASSERT_TRUE(s.Mesh(type, 0.37280657223422997 * at.scale, 0.083744583384770616 * at.scale)) << MeshLogText();
      EXPECT_EQ(sound_mesh::MeshProblem(*s.model, s.mesh->Mesh(), type), "");
      // The arcs are cut into pieces at the boundary spacing: the elements
      // cover more than the polygon of the nodes and no more than the exact
      // area (the polygon's and the two arcs' segments beyond their chords),
      // short of it by the pieces' own segments (about 1.3e-3 here).
      auto segment = [](double radius, double chord) {
        const double angle = 2 * std::asin(chord / (2 * radius));
        return radius * radius / 2 * (angle - std::sin(angle));
      };
      const double area = RingArea(kEarAndPocket) + segment(kTopRadius, 1) +
                          segment(kRightRadius, 0.7290695470260109);
      const double covered = CoveredArea(s.mesh->Mesh()) / (at.scale * at.scale);
      EXPECT_GT(covered, RingArea(kEarAndPocket) + 0.1);
      EXPECT_LE(covered, area * (1 + 1e-9));
      EXPECT_NEAR(covered, area, 2e-3);
      EXPECT_FALSE(LogSays("is taken as lying on it")) << MeshLogText();
    }
}

// A comb with a 5.4 degree fan 0.0032 long at a tooth corner.
// At unit width the preparation's tolerance (a power of ten, 1e-7 there)
// made the side-by-side test (which weighs a product of two lengths against
// it) meet the fan's closing side with its next node; the side, clipped to
// the region, came out as a line from that node inside the fan. The
// consolidation then merged triangle pairs across pieces of that line, the
// quadrilaterals were cut back along it with nodes merged into their
// neighbours, and one element folded over another. A side of the outline
// gives no line now, and no pair is merged across a piece of one.
TEST(NearSideMesh, CombWithASharpFanAtAToothMeshesAtEveryScale) {
  const double comb[][2] = {
      {-2.1585914523244307, -12.49665221728992},  {-2.1592733183425317, -12.494492024273621},
      {-2.1597481184732317, -12.493373479251327}, {-2.1599310168873891, -12.493259407470321},
      {-2.1600635866545552, -12.492969872338687}, {-2.1602869309963344, -12.492647518293294},
      {-2.1585914523244307, -12.49665221728992},  {-2.1585914523244307, -12.719693138255188},
      {-2.2368937750325117, -12.719693138255188}, {-2.2368937750325117, -12.49665221728992},
      {-2.3252581189910972, -12.49665221728992},  {-2.3252581189910972, -12.719693138255188},
      {-2.4035604416991783, -12.719693138255188}, {-2.4035604416991783, -12.9904683926756},
      {-1.4035604416991783, -12.9904683926756},   {-1.4035604416991783, -12.49665221728992},
      {-1.491924785657764, -12.49665221728992},   {-1.491924785657764, -12.719693138255188},
      {-1.570227108365845, -12.719693138255188},  {-1.570227108365845, -12.49665221728992},
      {-1.6585914523244307, -12.49665221728992},  {-1.6585914523244307, -12.719693138255188},
      {-1.7368937750325117, -12.719693138255188}, {-1.7368937750325117, -12.49665221728992},
      {-1.8252581189910975, -12.49665221728992},  {-1.8252581189910975, -12.719693138255188},
      {-1.9035604416991783, -12.719693138255188}, {-1.9035604416991783, -12.49665221728992},
      {-1.991924785657764, -12.49665221728992},   {-1.991924785657764, -12.719693138255188},
      {-2.0702271083658448, -12.719693138255188}, {-2.0702271083658448, -12.49665221728992}};
  std::vector<FigurePoint> outline;
  for (const auto& p : comb) outline.push_back({p[0], p[1]});
  const double size = 0.041085567019314033;
  const Placement placements[] = {{0.5, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1000, 0, 0}, {1e-3, 0, 0}, {1, 1e5, 1e5}};
  for (const Placement& at : placements)
    for (const long type : {0L, 1L}) {
      SCOPED_TRACE("scale " + std::to_string(at.scale) + " moved by " + std::to_string(at.x) + ", type " +
                   std::to_string(type));
      MeshedModel s;
      ASSERT_GT(s.Figure(Place(outline, at), false), 0);
      ASSERT_TRUE(s.Mesh(type, size * at.scale, size * at.scale)) << MeshLogText();
      EXPECT_EQ(sound_mesh::MeshProblem(*s.model, s.mesh->Mesh(), type), "");
      EXPECT_NEAR(CoveredArea(s.mesh->Mesh()) / (at.scale * at.scale), RingArea(outline), 1e-9);
    }
}

// A triangular hole whose lowest node lies 1e-5 above the bottom side of a
// unit square: the model keeps them apart (its band is 1e-6 of the shorter
// side), the preparation takes a node of one figure within 1e-4 of another
// figure's side as lying on it. The meshing is refused, and the log names
// the node and the side, in the model's coordinates.
TEST(NearSideMesh, HoleNodeTakenOntoTheOuterSideIsNamedInTheLog) {
  const std::vector<FigurePoint> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const std::vector<FigurePoint> hole = {{0.5, 1e-5}, {0.3, 0.4}, {0.7, 0.4}};
  const Placement placements[] = {{1, 0, 0}, {1e3, 0, 0}, {1e-2, 0, 0}, {1, 1e6, 0}};
  for (const Placement& p : placements) {
    SCOPED_TRACE("scale " + std::to_string(p.scale) + " at " + std::to_string(p.x));
    MeshedModel s;
    ASSERT_GT(s.Figure(Place(square, p), false), 0);
    ASSERT_GT(s.Figure(Place(hole, p), true), 0);
    EXPECT_FALSE(s.Mesh(0, 0.2 * p.scale));
    char node[80], side[120];
    std::snprintf(node, sizeof node, "Point (%.10g, %.10g) lies ", p.x + 0.5 * p.scale, 1e-5 * p.scale);
    std::snprintf(side, sizeof side, " off the side (%.10g, %.10g) to (%.10g, %.10g) and is taken as lying on it",
                  p.x, 0.0, p.x + p.scale, 0.0);
    const std::string log = MeshLogText();
    const std::size_t at = log.find(node);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_NE(log.find(side, at), std::string::npos) << log;
  }
}

// A fan hanging from a node of the bottom side of a 0.0049 x 0.0029
// rectangle, its first side running back along the bottom side 1e-10 below
// it (2e-8 of the side's length, below the mesher's tolerance): the side's
// node list gathered mesh nodes 5e-11 off the side, and the meshing answered
// success. The answer must hold: a sound mesh, or a refusal that says why.
TEST(NearSideMesh, ASideHuggedCloserThanTheToleranceIsNeverASuccessWithNodesOffIt) {
  const std::vector<FigurePoint> outline = {{0, 0.0028675574582061087},
                                            {0, 0},
                                            {0.0023679084263212714, 0},
                                            {0.002325937343372427, -1.0224683487902344e-10},
                                            {0.0023233010568545522, -3.4368056241921316e-06},
                                            {0.0023071582833043723, -2.0897231355881664e-06},
                                            {0.0023075551495474458, -7.2407735787762463e-06},
                                            {0.0023233010568545522, -3.4368056241921316e-06},
                                            {0.0023679084263212714, 0},
                                            {0.0049477986645437193, 0},
                                            {0.0049477986645437193, 0.0028675574582061087}};
  // Also moved along x only (the box's sides differ from its span of
  // coordinates there) and scaled.
  const Placement placements[] = {{1, 0, 0}, {1, 1, 0}, {1e3, 0, 0}, {1e3, 1e6, 0}};
  for (const Placement& at : placements)
    for (const long type : {0L, 1L}) {
      SCOPED_TRACE("scale " + std::to_string(at.scale) + " at (" + std::to_string(at.x) + ", " +
                   std::to_string(at.y) + "), type " + std::to_string(type));
      MeshedModel s;
      ASSERT_GT(s.Figure(Place(outline, at), false), 0);
      const double size = 0.00020927890172386322 * at.scale;
      if (s.Mesh(type, size, size)) {
        EXPECT_EQ(sound_mesh::MeshProblem(*s.model, s.mesh->Mesh(), type), "");
      } else {
        EXPECT_EQ(sound_mesh::FailureProblem(*s.model, s.mesh->Mesh()), "");
        EXPECT_NE(FirstError(), "") << MeshLogText();
      }
    }
}

TEST(NearSideMesh, SweepOfRandomPinchedOutlinesOnRequest) {
  const char* env = std::getenv("VASKERIN_NEAR_SIDE_SWEEP");
  if (env == nullptr || *env == 0) GTEST_SKIP() << "VASKERIN_NEAR_SIDE_SWEEP is not set";
  const long count = std::strtol(env, nullptr, 10);
  const char* seedText = std::getenv("VASKERIN_TEST_SEED");
  const unsigned long seed = seedText != nullptr && *seedText != 0 ? std::strtoul(seedText, nullptr, 10) : 64u;
  const bool verbose = std::getenv("VASKERIN_NEAR_SIDE_VERBOSE") != nullptr;
  struct Tally {
    long meshings = 0, refused = 0, named = 0;
  };
  // Outlines whose figures keep farther apart than the band in which the
  // preparation takes a node of one figure as touching another's side (1e-4
  // of the side's length), by the nearest approach within a figure (a
  // decade over the perimeter, 0 for below 1e-9 up to 4 for beyond 1e-5);
  // and those with a node of one figure within that band of another's side.
  std::map<int, Tally> apart;
  Tally within;
  std::map<std::string, long> reasons;
  long accepted = 0, broken = 0, sharp = 0, sharpRefused = 0;
  for (long i = 0; i < count; ++i) {
    std::mt19937_64 rng(seed * 1000003u + static_cast<unsigned long>(i));
    const near_side::Outline o = near_side::RandomOutline(rng);
    // Drawn either way round, from any node, at any scale and place.
    std::vector<FigurePoint> outer = o.outer;
    if (near_side::Chance(rng, 0.5)) outer = near_side::Reversed(outer);
    const double start = near_side::Uniform(rng, 0.0, static_cast<double>(outer.size()));
    outer = near_side::Rotated(outer, static_cast<std::size_t>(start));
    const double exponent = near_side::Uniform(rng, -3.0, 3.0);
    const double x = near_side::Chance(rng, 0.5) ? near_side::LogUniform(rng, 1.0, 1e6) : 0.0;
    const double y = near_side::Chance(rng, 0.5) ? -near_side::LogUniform(rng, 1.0, 1e6) : 0.0;
    const Placement at{std::pow(10.0, exponent), x, y};
    const double size = near_side::LogUniform(rng, 0.03, 0.5);
    const double spacing = near_side::Chance(rng, 0.5) ? size : size * near_side::LogUniform(rng, 0.3, 1.0);
    const bool touching = o.otherBySide < 1e-4;
    const int band = static_cast<int>(std::clamp(std::floor(std::log10(o.nearestOwn)) + 9.0, 0.0, 4.0));
    for (const long type : {0L, 1L}) {
      MeshedModel s;
      if (s.Figure(Place(outer, at), false) < 1) break;
      bool holes = true;
      for (const auto& hole : o.holes) holes = holes && s.Figure(Place(hole, at), true) > 0;
      if (!holes) break;
      accepted += type == 0 ? 1 : 0;
      const bool ok = s.Mesh(type, size * at.scale, spacing * at.scale);
      const bool named = LogSays("is taken as lying on it");
      Tally& t = touching ? within : apart[band];
      ++t.meshings;
      const bool sharpOnly = !touching && band == 4 && o.sharpest < 0.5;
      sharp += sharpOnly ? 1 : 0;
      if (ok) {
        const std::string problem = sound_mesh::MeshProblem(*s.model, s.mesh->Mesh(), type);
        if (!problem.empty()) {
          ++broken;
          std::printf("outline %ld, type %ld, scale %g: the mesh is not sound: %s\n", i, type, at.scale,
                      problem.c_str());
        }
        continue;
      }
      ++t.refused;
      t.named += named ? 1 : 0;
      sharpRefused += sharpOnly ? 1 : 0;
      std::string why = FirstError();
      why = why.substr(0, why.find_first_of("0123456789(-"));
      ++reasons[why + (named ? " [point and side named]" : "")];
      if (verbose)
        std::printf("outline %ld, type %ld, nearest %.3g in a figure, %.3g between figures (%.3g of the side), "
                    "sharpest %.3g degrees, scale %g:\n%s\n",
                    i, type, o.nearestOwn, o.nearestOther, o.otherBySide, o.sharpest, at.scale, MeshLogText().c_str());
    }
  }
  std::printf("%ld outlines, %ld accepted by the model, %ld meshes not sound\n", count, accepted, broken);
  const char* names[] = {"below 1e-8", "1e-8 to 1e-7", "1e-7 to 1e-6", "1e-6 to 1e-5", "beyond 1e-5"};
  std::printf("  figures apart, by the nearest approach of a point to a side of its own figure:\n");
  for (const auto& [band, t] : apart)
    std::printf("    %-13s %6ld meshings, %5ld refused (%ld with a point and side named)\n",
                names[band], t.meshings, t.refused, t.named);
  std::printf("    beyond 1e-5 with a corner below half a degree: %ld meshings, %ld refused\n", sharp, sharpRefused);
  std::printf("  a node within 1e-4 of a side's length of another figure's side: %ld meshings, %ld refused (%ld "
              "with a point and side named)\n",
              within.meshings, within.refused, within.named);
  for (const auto& [why, n] : reasons) std::printf("  %5ld  %s\n", n, why.c_str());
  EXPECT_EQ(broken, 0);
}

}  // namespace
