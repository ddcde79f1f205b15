// A seeded corpus of generated models meshed through the mesh object: thin
// strips, spikes, near-collinear runs, many holes (near the edges and
// touching), arcs, inner contours, interior points and edges, node mesh sizes,
// far from the origin, both element types and sizes from coarse to fine.
// Every run must end in a sound mesh of the model's region or in a clean
// failure; the well-shaped families must mesh.
//
// VASKERIN_TEST_SEED replays another corpus; VASKERIN_MESH_CORPUS sets the
// number of models (for a longer exploration).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/mesh/MeshingFixture.h"
#include "tests/mesh/SoundMesh.h"
#include "mesh/engines/MeshLog.h"
#include "mesh/engines/MeshPipelineState.h"

namespace {

constexpr double kPi = std::numbers::pi;

// The corpus seed: VASKERIN_TEST_SEED, else the default (always the default
// when `text` is null).
unsigned CorpusSeed(const char* text = std::getenv("VASKERIN_TEST_SEED")) {
  return text != nullptr && *text != 0 ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : 20240917u;
}

int CorpusSize(int fixed) {
  const char* text = std::getenv("VASKERIN_MESH_CORPUS");
  return text != nullptr && *text != 0 ? std::atoi(text) : fixed;
}

// One generated model: what it is, and whether it must mesh.
struct ModelCase {
  std::string name;
  bool mustMesh = false;
  long type = 0;
  double size = 1.0;
  double spacing = 1e30;
};

class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  double Uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng_); }
  int Int(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng_); }
  bool Chance(double p) { return Uniform(0.0, 1.0) < p; }

  // Builds model `index` into s and says what it is. The outer figure's
  // extent is about `scale`, placed at `origin`.
  ModelCase Build(MeshedModel& s, int index) {
    ModelCase made;
    const int family = index % 10;
    scale_ = Chance(0.2) ? std::pow(10.0, Int(-3, 4)) : 1.0;
    // Draws one to a statement: the order in which a compiler evaluates the
    // operands of one expression is its own, and the corpus must be the same
    // models under every compiler.
    origin_ = 0.0;
    if (Chance(0.25)) {
      const double magnitude = std::pow(10.0, Int(3, 8));
      origin_ = magnitude * (Chance(0.5) ? 1.0 : -1.0);
    }
    made.type = Int(0, 1);
    double elements = std::pow(10.0, Uniform(-2.0, 2.8));  // wanted element count: sizes from 10 x the model to fine
    double area = 1.0;
    std::ostringstream name;
    name << "model " << index << " (scale " << scale_ << ", origin " << origin_ << "): ";
    switch (family) {
      case 0: {  // a star-shaped polygon, some edges arcs
        const int n = Int(3, 14);
        std::vector<FigurePoint> p = Star(n, 0.35, 1.0, 0.5);
        const int arcs = Arcs(p, 0.3);
        s.Figure(Place(p), false);
        area = Area(p);
        name << "star of " << n << " with " << arcs << " arcs";
        // An arc bulging in at a sharp corner can cross its neighbour: the
        // model takes the figure, and its contour, which crosses itself, is
        // refused at meshing.
        made.mustMesh = arcs == 0;
        break;
      }
      case 1: {  // a thin strip
        const double w = std::pow(10.0, Uniform(-3.0, -1.0));
        s.Figure(Place(Rectangle(0, 0, 1, w)), false);
        area = w;
        elements = std::min(elements, 40.0 / w);
        name << "strip of width " << w;
        made.mustMesh = w >= 1e-2;
        break;
      }
      case 2: {  // a spike out of a square
        const double t = std::pow(10.0, Uniform(-3.0, -0.7));
        std::vector<FigurePoint> p = {{0, 0}, {0.4, 0}, {0.5, -1.0}, {0.4 + t, 0}, {1, 0}, {1, 1}, {0, 1}};
        s.Figure(Place(p), false);
        area = Area(p);
        name << "spike of tip width " << t;
        break;
      }
      case 3: {  // a near-collinear run of nodes
        const double d = std::pow(10.0, Uniform(-7.0, -2.0));
        std::vector<FigurePoint> p = {{0, 0}};
        const int n = Int(3, 9);
        for (int k = 1; k < n; ++k) p.push_back({static_cast<double>(k) / n, (k % 2 == 0 ? d : -d) * Uniform(0, 1)});
        p.push_back({1, 0});
        p.push_back({1, 0.6});
        p.push_back({0, 0.6});
        s.Figure(Place(p), false);
        area = Area(p);
        name << "near-collinear run of " << n << " nodes off by " << d;
        break;
      }
      case 4: {  // many holes, some near the edges and touching one another
        s.Figure(Place(Rectangle(0, 0, 1, 1)), false);
        area = 1.0;
        const int rows = Int(1, 4);
        const double cell = 1.0 / rows;
        int holes = 0;
        double least = 1.0;
        for (int i = 0; i < rows; ++i)
          for (int j = 0; j < rows; ++j) {
            if (Chance(0.2)) continue;
            const double gap = Chance(0.3) ? cell * std::pow(10.0, Uniform(-4.0, -1.5)) : cell * 0.15;
            least = std::min(least, gap);
            const double x0 = i * cell + gap, y0 = j * cell + gap, x1 = (i + 1) * cell - gap, y1 = (j + 1) * cell - gap;
            std::vector<FigurePoint> h;
            if (Chance(0.5)) {
              h = Circle(0.5 * (x0 + x1), 0.5 * (y0 + y1), 0.5 * (x1 - x0));
              area -= InscribedEstimate(0.5 * (x1 - x0));
            } else {
              h = Rectangle(x0, y0, x1, y1);
              area -= (x1 - x0) * (y1 - y0);
            }
            if (s.Figure(Place(h), true) > 0) ++holes;
          }
        // Two square holes touching at a corner, when there is room.
        name << holes << " holes in " << rows << " x " << rows << " cells, " << least << " apart";
        // Nodes within 1e-4 of an edge's length count as on it.
        made.mustMesh = least > 1e-3;
        break;
      }
      case 5: {  // touching holes: two squares sharing a corner, one near an edge
        s.Figure(Place(Rectangle(0, 0, 1, 1)), false);
        const double g = std::pow(10.0, Uniform(-5.0, -1.5));
        s.Figure(Place(Rectangle(0.2, 0.2, 0.45, 0.45)), true);
        s.Figure(Place(Rectangle(0.45, 0.45, 0.7, 0.7)), true);
        s.Figure(Place(Rectangle(0.8, g, 0.95, 0.3)), true);
        area = 1.0 - 2 * 0.0625 - 0.15 * (0.3 - g);
        name << "holes touching at a corner, one " << g << " from the edge";
        break;
      }
      case 6: {  // inner contours, interior points and edges
        s.Figure(Place(Rectangle(0, 0, 1, 0.8)), false);
        area = 0.8;
        std::vector<FigurePoint> inner = Star(Int(3, 7), 0.5, 1.0, 0.2);
        for (auto& q : inner) {  // about (0.5, 0.4)
          q.y -= 0.1;
          q.py -= 0.1;
        }
        Arcs(inner, 0.3);
        s.Figure(Place(inner), false);
        LONG a = -1, b = -1;
        s.model->AddContourPoint(X(0.75), Y(0.2), &a);
        s.model->AddContourPoint(X(0.9), Y(0.65), &b);
        VARIANT_BOOL ok = VARIANT_FALSE;
        if (a > 0 && b > 0 && Chance(0.7)) s.model->AddEdge(a, b, &ok);
        LONG c = -1;
        s.model->AddContourPoint(X(0.6), Y(0.7), &c);
        // An edge from a corner of the outer contour to an interior point.
        VARIANT_BOOL corner = VARIANT_FALSE;
        if (c > 0 && Chance(0.5)) s.model->AddEdge(s.model->m_contours.at(1).nodeIds[2], c, &corner);
        name << "inner contour, interior points" << (ok == VARIANT_TRUE ? " and an edge" : "")
             << (corner == VARIANT_TRUE ? ", an edge from a corner" : "");
        made.mustMesh = true;
        break;
      }
      case 7: {  // node mesh sizes, tiny and huge
        const int n = Int(4, 8);
        std::vector<FigurePoint> p = Star(n, 0.6, 1.0, 0.3);
        s.Figure(Place(p), false);
        area = Area(p);
        VARIANT_BOOL ok = VARIANT_FALSE;
        int sized = 0;
        for (const auto& [id, node] : s.model->m_nodes)
          if (Chance(0.5)) {
            const double h = std::pow(10.0, Uniform(-3.0, 3.0)) * scale_ * std::sqrt(area / elements);
            s.model->SetNodeMeshSize(id, h, &ok);
            ++sized;
          }
        name << "star of " << n << " with " << sized << " node mesh sizes";
        break;
      }
      case 9: {  // edges a host adds between any nodes: crossing, leaving the region, through holes
        s.Figure(Place(Star(Int(4, 8), 0.7, 1.0, 0.5)), false);
        area = 0.5;
        if (Chance(0.5)) s.Figure(Place(Rectangle(0.4, 0.4, 0.55, 0.6)), true);
        for (int k = Int(1, 4); k > 0; --k) {
          LONG p = -1;
          const double y = Y(Uniform(0.2, 0.8));
          s.model->AddContourPoint(X(Uniform(0.2, 0.8)), y, &p);
        }
        std::vector<LONG> ids;
        for (const auto& [id, node] : s.model->m_nodes) ids.push_back(id);
        int added = 0;
        for (int k = Int(1, 4); k > 0; --k) {
          VARIANT_BOOL ok = VARIANT_FALSE;
          const LONG to = ids[static_cast<std::size_t>(Int(0, static_cast<int>(ids.size()) - 1))];
          s.model->AddEdge(ids[static_cast<std::size_t>(Int(0, static_cast<int>(ids.size()) - 1))], to, &ok);
          added += ok == VARIANT_TRUE ? 1 : 0;
        }
        name << added << " edges between any nodes";
        break;
      }
      default: {  // a disc and rings of arcs of varied sweep
        const int n = Int(2, 6);
        std::vector<FigurePoint> p;
        double a = 0.0;
        double widest = 0.0;  // the widest sweep of an arc
        for (int k = 0; k < n; ++k) {
          const double next = k + 1 == n ? 2.0 * kPi : a + Uniform(0.3, 1.0) * (2.0 * kPi - a) / (n - k) * 1.6;
          const double m = 0.5 * (a + std::min(next, 2.0 * kPi));
          p.push_back({std::cos(a), std::sin(a), true, std::cos(m), std::sin(m)});
          widest = std::max(widest, std::min(next, 2.0 * kPi) - a);
          a = std::min(next, 2.0 * kPi - 0.05);
        }
        s.Figure(Place(p), false);
        area = kPi;
        if (Chance(0.5)) {
          s.Figure(Place(Circle(0.1, 0.05, 0.4)), true);
          area -= kPi * 0.16;
        }
        // The model may refuse an arc (placed far out, its bulge point is
        // rounded): the disc is then a polygon the hole may leave.
        bool arcs = s.model->m_contours.count(1) != 0;
        if (arcs)
          for (const int32_t e : s.model->m_contours.at(1).edgeIds) arcs = arcs && s.model->m_edges.at(e).isArc;
        // An arc wider than a half circle is taken by the model as the
        // shorter arc of its ends, bulging the other way: the region is then
        // no disc, and its boundary can pass the hole closer than the
        // boundary's pieces are long (the hole's pieces then cross it).
        const bool disc = widest < kPi;
        name << "disc of " << n << " arcs" << (arcs ? "" : " (some refused)")
             << (disc ? "" : " (one over a half circle)");
        made.mustMesh = n >= 3 && arcs && disc;
        break;
      }
    }
    made.size = scale_ * std::sqrt(std::max(area, 1e-6) / elements);
    if (Chance(0.3)) made.spacing = made.size * std::pow(10.0, Uniform(-0.5, 0.5));
    name << ", type " << made.type << ", size " << made.size << ", spacing " << made.spacing;
    made.name = name.str();
    return made;
  }

 private:
  double X(double x) const { return origin_ + scale_ * x; }
  double Y(double y) const { return origin_ + scale_ * y; }

  std::vector<FigurePoint> Place(std::vector<FigurePoint> p) const {
    for (FigurePoint& q : p) {
      q.x = X(q.x);
      q.y = Y(q.y);
      q.px = X(q.px);
      q.py = Y(q.py);
    }
    return p;
  }

  // A star-shaped polygon of n vertices about (0.5, 0.5), counter-clockwise.
  std::vector<FigurePoint> Star(int n, double rmin, double rmax, double radius) {
    std::vector<FigurePoint> p;
    for (int k = 0; k < n; ++k) {
      const double a = 2.0 * kPi * (k + Uniform(0.1, 0.9)) / n;
      const double r = radius * Uniform(rmin, rmax);
      p.push_back({0.5 + r * std::cos(a), 0.5 + r * std::sin(a)});
    }
    return p;
  }

  // Makes some edges shallow arcs bulging out or in; answers how many.
  int Arcs(std::vector<FigurePoint>& p, double chance) {
    int arcs = 0;
    for (std::size_t k = 0; k < p.size(); ++k) {
      if (!Chance(chance)) continue;
      const FigurePoint& b = p[(k + 1) % p.size()];
      const double mx = 0.5 * (p[k].x + b.x), my = 0.5 * (p[k].y + b.y);
      const double dx = b.x - p[k].x, dy = b.y - p[k].y;
      const double h = Uniform(-0.25, 0.25);
      p[k].arc = true;
      p[k].px = mx + h * dy;
      p[k].py = my - h * dx;
      ++arcs;
    }
    return arcs;
  }

  static double Area(const std::vector<FigurePoint>& p) {
    double twice = 0.0;
    for (std::size_t k = 0; k < p.size(); ++k) {
      const FigurePoint& b = p[(k + 1) % p.size()];
      twice += p[k].x * b.y - b.x * p[k].y;
    }
    return std::fabs(twice) / 2.0;
  }

  static double InscribedEstimate(double r) { return kPi * r * r; }

  std::mt19937 rng_;
  double scale_ = 1.0;
  double origin_ = 0.0;
};

// One model's line of the mesh records: "seed index outcome hash", the
// outcome ok, fail or refused (the model refused the figure), the hash FNV-1a
// over the elements, the node coordinates' bits and the edge node lists (0
// unless the meshing succeeded).
std::string RecordLine(unsigned seed, int index, const char* outcome, const MeshData& m) {
  std::uint64_t h = 14695981039346656037ull;
  auto mix = [&h](std::uint64_t v) {
    for (int b = 0; b < 8; ++b) h = (h ^ ((v >> (8 * b)) & 0xffu)) * 1099511628211ull;
  };
  if (std::strcmp(outcome, "ok") == 0) {
    for (const std::vector<int>& e : m.elements) {
      mix(e.size());
      for (const int v : e) mix(static_cast<std::uint64_t>(v));
    }
    for (std::size_t i = 0; i < m.nodeX.size(); ++i) {
      std::uint64_t x = 0, y = 0;
      std::memcpy(&x, &m.nodeX[i], sizeof x);
      std::memcpy(&y, &m.nodeY[i], sizeof y);
      mix(x);
      mix(y);
    }
    for (const auto& [id, list] : m.edgeNodeLists) {
      mix(static_cast<std::uint64_t>(id));
      for (const int v : list.nodes) mix(static_cast<std::uint64_t>(v));
    }
  } else {
    h = 0;
  }
  char line[96];
  std::snprintf(line, sizeof line, "%u %d %s %016llx", seed, index, outcome, static_cast<unsigned long long>(h));
  return line;
}

// The records of the default corpus, kept beside the test: a change that
// alters any model's mesh shows here. After a reviewed change that is meant to
// alter meshes, write them anew with
//   VASKERIN_MESH_RECORDS=tests/mesh/data/corpus_mesh_records.txt test_mesh \
//     --gtest_filter=GenerateMeshCorpus.MeshRecordsOnRequest
std::vector<std::string> KeptRecords() {
  std::vector<std::string> lines;
  std::FILE* in = std::fopen(TEST_DATA_DIR "/corpus_mesh_records.txt", "r");
  if (in == nullptr) return lines;
  char line[128];
  while (std::fgets(line, sizeof line, in) != nullptr) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    lines.push_back(text);
  }
  std::fclose(in);
  return lines;
}

TEST(GenerateMeshCorpus, EveryModelMeshesSoundlyOrFailsCleanly) {
  const unsigned seed = CorpusSeed();
  const int count = CorpusSize(90);
  Generator g(seed);
  int meshed = 0;
  std::vector<std::string> records;
  for (int index = 0; index < count; ++index) {
    MeshedModel s;
    const ModelCase made = g.Build(s, index);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", " + made.name);
    if (s.model->m_contours.count(1) == 0) {  // the model refused the figure
      records.push_back(RecordLine(seed, index, "refused", MeshData{}));
      continue;
    }
    const bool ok = s.Mesh(made.type, made.size, made.spacing);
    records.push_back(RecordLine(seed, index, ok ? "ok" : "fail", s.mesh->Mesh()));
    if (ok) {
      ++meshed;
      const std::string problem = sound_mesh::MeshProblem(*s.model, s.mesh->Mesh(), made.type);
      EXPECT_EQ(problem, "") << "a meshing that answered success";
      // What a meshing makes, a saved record restores whole.
      ZarpMesh2D* restored = NewMesh();
      ASSERT_NE(restored, nullptr);
      EXPECT_EQ(LoadObject(restored, StoreObject(s.mesh)), S_OK) << "a generated mesh its record refuses";
      EXPECT_TRUE(restored->Mesh() == s.mesh->Mesh());
      Face(restored)->Release();
    } else {
      EXPECT_EQ(sound_mesh::FailureProblem(*s.model, s.mesh->Mesh()), "") << "a failed meshing";
      EXPECT_FALSE(made.mustMesh) << "a well-shaped model failed to mesh:\n" << MeshLogText();
    }
  }
  EXPECT_GT(meshed, count / 2);
  // The default corpus meshes as its kept records say.
  if (seed == CorpusSeed(nullptr) && count == 90) {
    const std::vector<std::string> kept = KeptRecords();
    ASSERT_EQ(kept.size(), records.size()) << "tests/mesh/data/corpus_mesh_records.txt is missing or incomplete";
    for (std::size_t k = 0; k < kept.size(); ++k)
      EXPECT_EQ(records[k], kept[k]) << "a model meshes otherwise than its kept record says";
  }
}

// Models of longer explorations that failed to mesh, replayed by seed and
// index (the generator is rebuilt up to the model): fine triangles at a
// corner of an inner contour that the consolidation took for degenerate, and
// a disc whose arc is just short of a half circle, whose ends the model puts
// 1e-6 off its radius.
TEST(GenerateMeshCorpus, ModelsFoundByLongerRunsMesh) {
  const struct {
    unsigned seed;
    int index;
    const char* name;
  } found[] = {
      {1, 596, "model 596 (scale 1, origin 0): inner contour, interior points and an edge, type 1, size 0.0574129"},
      {13, 398, "model 398 (scale 1, origin 0): disc of 3 arcs, type 0, size 0.142305"},
  };
  for (const auto& f : found) {
    Generator g(f.seed);
    for (int index = 0; index < f.index; ++index) {
      MeshedModel skipped;
      g.Build(skipped, index);
    }
    MeshedModel s;
    const ModelCase made = g.Build(s, f.index);
    SCOPED_TRACE("seed " + std::to_string(f.seed) + ", " + made.name);
    ASSERT_EQ(made.name.rfind(f.name, 0), 0u) << "the generator has changed: find the model again";
    ASSERT_TRUE(made.mustMesh);
    ASSERT_TRUE(s.Mesh(made.type, made.size, made.spacing)) << MeshLogText();
    EXPECT_EQ(sound_mesh::MeshProblem(*s.model, s.mesh->Mesh(), made.type), "");
  }
}

// On request, a record of every mesh of a longer corpus, to compare two
// builds: VASKERIN_MESH_RECORDS names the file that receives one line per
// model, "seed index outcome hash" (outcome ok, fail or refused; the hash is
// FNV-1a over the elements, the node coordinates' bits and the edge node
// lists), for VASKERIN_MESH_SEEDS seeds (default 1) from the corpus seed on,
// each of VASKERIN_MESH_CORPUS models. Lines that differ between two builds'
// files are the models whose meshing a change altered.
TEST(GenerateMeshCorpus, MeshRecordsOnRequest) {
  const char* path = std::getenv("VASKERIN_MESH_RECORDS");
  if (path == nullptr || *path == 0) GTEST_SKIP() << "no VASKERIN_MESH_RECORDS file named";
  std::FILE* out = std::fopen(path, "w");
  ASSERT_NE(out, nullptr) << path;
  const char* seedsText = std::getenv("VASKERIN_MESH_SEEDS");
  const int seeds = seedsText != nullptr && *seedsText != 0 ? std::atoi(seedsText) : 1;
  const int count = CorpusSize(90);
  for (int k = 0; k < seeds; ++k) {
    const unsigned seed = CorpusSeed() + static_cast<unsigned>(k);
    Generator g(seed);
    for (int index = 0; index < count; ++index) {
      MeshedModel s;
      const ModelCase made = g.Build(s, index);
      if (s.model->m_contours.count(1) == 0) {
        std::fprintf(out, "%s\n", RecordLine(seed, index, "refused", MeshData{}).c_str());
        continue;
      }
      const bool ok = s.Mesh(made.type, made.size, made.spacing);
      std::fprintf(out, "%s\n", RecordLine(seed, index, ok ? "ok" : "fail", s.mesh->Mesh()).c_str());
    }
  }
  std::fclose(out);
}

}  // namespace
