/*
 * Builds models, meshes and checks for the analysis tests. The model helpers pad their flag or
 * value lists to six, pass them to the model and check the returned ok flag with EXPECT.
 * RectangleGrid, QuarterHoleGrid and RotateMesh make MeshData by hand. LinkMesh then fills that
 * data's edge node lists, supports, edge-load records and contour element lists from the finished
 * model. Mesh takes the data by value, so LinkMesh has to run before it, as PatchTest does. The
 * remaining helpers run the factory, read its results and sum the reactions or loads so
 * equilibrium can be checked.
 */
#include "tests/fem/AnalysisTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "fem/coreFemException.h"

namespace femtest {

// Answers the id AddContourPoint gives each point, in order, so callers can name corners by
// position. The contour's own id is only checked to be positive.
std::vector<int32_t> AddContour(ZarpModel2D& m, const Points& points, bool hole) {
  VARIANT_BOOL ok = 0;
  hole ? m.BeginHole(&ok) : m.BeginContour(&ok);
  EXPECT_TRUE(ok);
  std::vector<int32_t> ids;
  for (const auto& [x, y] : points) {
    LONG n = -1;
    m.AddContourPoint(x, y, &n);
    ids.push_back(n);
  }
  LONG id = -1;
  hole ? m.EndHole(&id) : m.EndContour(&id);
  EXPECT_GT(id, 0);
  return ids;
}

// Stays -1 if FindEdge writes nothing.
int32_t EdgeOf(ZarpModel2D& m, int32_t a, int32_t b) {
  LONG edge = -1;
  m.FindEdge(a, b, &edge);
  return edge;
}

void AddLoadCase(ZarpModel2D& m, const char* name) {
  VARIANT_BOOL ok = 0;
  m.AddLoadCase(Bstr(name), &ok);
  EXPECT_TRUE(ok);
}

// Missing flags become false, so {true} fixes only the first component.
void SupportNode(ZarpModel2D& m, int32_t node, std::vector<bool> f) {
  f.resize(6, false);
  VARIANT_BOOL ok = 0;
  m.SetNodeSupport(node, f[0], f[1], f[2], f[3], f[4], f[5], &ok);
  EXPECT_TRUE(ok);
}

void SupportEdge(ZarpModel2D& m, int32_t edge, std::vector<bool> f) {
  f.resize(6, false);
  VARIANT_BOOL ok = 0;
  m.SetEdgeSupport(edge, VARIANT_TRUE, f[0], f[1], f[2], f[3], f[4], f[5], &ok);
  EXPECT_TRUE(ok);
}

// Missing values become zero; answers the load id, or -1 if none was written.
int32_t AddNodeLoad(ZarpModel2D& m, int32_t node, const char* loadCase, std::vector<double> v) {
  v.resize(6, 0.0);
  LONG id = -1;
  VARIANT_BOOL ok = 0;
  m.AddNodeLoad(node, Bstr(loadCase), v[0], v[1], v[2], v[3], v[4], v[5], &id, &ok);
  EXPECT_TRUE(ok);
  return id;
}

// Start and end values are padded separately to six zeros, so {px, 0} loads only the first two
// components.
int32_t AddEdgeLoad(ZarpModel2D& m, int32_t edge, const char* loadCase, bool globalAxes, double start, double end,
                    std::vector<double> s, std::vector<double> e) {
  s.resize(6, 0.0);
  e.resize(6, 0.0);
  LONG id = -1;
  VARIANT_BOOL ok = 0;
  m.AddEdgeLoad(edge, Bstr(loadCase), globalAxes ? VARIANT_TRUE : VARIANT_FALSE, start, end, s[0], s[1], s[2], s[3],
                s[4], s[5], e[0], e[1], e[2], e[3], e[4], e[5], &id, &ok);
  EXPECT_TRUE(ok);
  return id;
}

// Passes eighteen values in three groups of six, with q in the third slot of each group and every
// other slot zero.
int32_t AddPressure(ZarpModel2D& m, int32_t contour, const char* loadCase, double q) {
  double v[18] = {};
  v[2] = v[8] = v[14] = q;
  LONG id = -1;
  VARIANT_BOOL ok = 0;
  m.AddContourLoad(contour, 0, Bstr(loadCase), v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11],
                   v[12], v[13], v[14], v[15], v[16], v[17], &id, &ok);
  EXPECT_TRUE(ok);
  return id;
}

// Nodes go row by row, so node (i, j) has index j * (nx + 1) + i; with nx = 2, node (1, 1) is 4.
// Each cell is one counterclockwise quadrilateral a, b, c, e, or two triangles split along its
// diagonal a to c.
MeshData RectangleGrid(double x0, double y0, double w, double h, int nx, int ny, bool triangles) {
  MeshData d;
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) {
      d.nodeX.push_back(x0 + w * i / nx);
      d.nodeY.push_back(y0 + h * j / ny);
    }
  auto id = [&](int i, int j) { return j * (nx + 1) + i; };
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const int a = id(i, j), b = id(i + 1, j), c = id(i + 1, j + 1), e = id(i, j + 1);
      if (triangles) {
        d.elements.push_back({a, b, c});
        d.elements.push_back({a, c, e});
      } else {
        d.elements.push_back({a, b, c, e});
      }
    }
  d.elementCount = static_cast<int32_t>(d.elements.size());
  return d;
}

MeshData QuarterHoleGrid(double R, double W, int nr, int nt, double grading) {
  MeshData d;
  // Radial segments grow geometrically, so the last one is grading times the first. With nr = 3
  // and grading 4 the ratio is 2, the segments are 1, 2 and 4 sevenths, and t is 0, 1/7, 3/7, 1.
  const double ratio = nr > 1 ? std::pow(grading, 1.0 / (nr - 1)) : 1.0;
  std::vector<double> t(static_cast<size_t>(nr) + 1, 0.0);
  double sum = 0.0;
  for (int i = 0; i < nr; ++i) sum += std::pow(ratio, i);
  for (int i = 1; i <= nr; ++i)
    t[static_cast<size_t>(i)] = t[static_cast<size_t>(i - 1)] + std::pow(ratio, i - 1) / sum;
  // The last t is set to exactly 1 so that rounding in the sum cannot move the outer nodes off the
  // square.
  t[static_cast<size_t>(nr)] = 1.0;
  for (int k = 0; k <= nt; ++k) {
    const double theta = std::numbers::pi / 2 * k / nt;
    // Setting the ends exactly stops cos(pi/2) from leaving a tiny x on the y axis.
    const double ix = k == nt ? 0.0 : R * std::cos(theta);
    const double iy = k == 0 ? 0.0 : R * std::sin(theta);
    // The outer node lies where the ray meets the square's sides: below 45 degrees on x = W, above
    // it on y = W, and at exactly 45 degrees (2k == nt) on the corner (W, W).
    double ox = W, oy = W;
    if (2 * k < nt) oy = W * std::tan(theta);
    if (2 * k > nt) ox = k == nt ? 0.0 : W / std::tan(theta);
    for (int i = 0; i <= nr; ++i) {
      const double s = t[static_cast<size_t>(i)];
      d.nodeX.push_back(ix + s * (ox - ix));
      d.nodeY.push_back(iy + s * (oy - iy));
    }
  }
  auto id = [&](int i, int k) { return k * (nr + 1) + i; };
  for (int k = 0; k < nt; ++k)
    for (int i = 0; i < nr; ++i) d.elements.push_back({id(i, k), id(i + 1, k), id(i + 1, k + 1), id(i, k + 1)});
  d.elementCount = static_cast<int32_t>(d.elements.size());
  return d;
}

// Turns every node about the origin, counterclockwise by angle radians.
void RotateMesh(MeshData& d, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  for (size_t i = 0; i < d.nodeX.size(); ++i) {
    const double x = d.nodeX[i], y = d.nodeY[i];
    d.nodeX[i] = c * x - s * y;
    d.nodeY[i] = s * x + c * y;
  }
}

// Linear search with an absolute 1e-9 tolerance; answers -1 if no node matches. Near 1e9 one ulp
// is about 1.2e-7, so there only exactly equal coordinates match.
int32_t NodeAt(const MeshData& d, double x, double y) {
  for (size_t i = 0; i < d.nodeX.size(); ++i)
    if (std::fabs(d.nodeX[i] - x) <= 1e-9 && std::fabs(d.nodeY[i] - y) <= 1e-9) return static_cast<int32_t>(i);
  return -1;
}

namespace {

// Even-odd ray crossing. A point within 1e-12 of an edge's line and between its ends (dot not
// positive) counts as inside.
bool InPolygon(const std::vector<double>& xs, const std::vector<double>& ys, double x, double y) {
  bool inside = false;
  const size_t n = xs.size();
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    // On an edge counts as inside.
    const double cross = (xs[j] - xs[i]) * (y - ys[i]) - (ys[j] - ys[i]) * (x - xs[i]);
    const double dot = (x - xs[i]) * (x - xs[j]) + (y - ys[i]) * (y - ys[j]);
    if (std::fabs(cross) < 1e-12 && dot <= 1e-12) return true;
    // Toggles when edge j-i straddles the horizontal through y and crosses it to the right of the
    // point. The strict ys > y test counts a vertex shared by two edges once.
    if ((ys[i] > y) != (ys[j] > y) && x < (xs[j] - xs[i]) * (y - ys[i]) / (ys[j] - ys[i]) + xs[i]) inside = !inside;
  }
  return inside;
}

}  // namespace

void LinkMesh(ZarpModel2D& model, MeshData& d, double tolerance) {
  const double scale = 1.0;
  // A model node with no mesh node at its position gets meshIndex -1.
  for (auto& [id, node] : model.m_nodes) node.meshIndex = NodeAt(d, node.x, node.y);
  d.edgeNodeLists.clear();
  for (const auto& [id, edge] : model.m_edges) {
    const ModelNode& a = model.m_nodes.at(edge.node1);
    const ModelNode& b = model.m_nodes.at(edge.node2);
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length = std::hypot(dx, dy);
    std::vector<std::pair<double, int>> on;
    for (size_t i = 0; i < d.nodeX.size(); ++i) {
      const double px = d.nodeX[i] - a.x, py = d.nodeY[i] - a.y;
      // t is the projection along the edge, 0 at node1 and 1 at node2. off is the perpendicular
      // distance, compared against tolerance in coordinate units.
      const double t = (px * dx + py * dy) / (length * length);
      const double off = std::fabs(px * dy - py * dx) / length;
      if (off <= tolerance * scale && t >= -1e-12 && t <= 1.0 + 1e-12) on.emplace_back(t, static_cast<int>(i));
    }
    // Sorting by t orders the list from node1 to node2.
    std::sort(on.begin(), on.end());
    MeshEdgeNodeList list;
    for (const auto& [t, i] : on) list.nodes.push_back(i);
    for (size_t k = 1; k < list.nodes.size(); ++k)
      list.length += std::hypot(d.nodeX[list.nodes[k]] - d.nodeX[list.nodes[k - 1]],
                                d.nodeY[list.nodes[k]] - d.nodeY[list.nodes[k - 1]]);
    d.edgeNodeLists[id] = list;
  }
  d.nodeSupports.clear();
  // Flags merge, so a mesh node on two supported edges, or also supported as a node, holds all of
  // their flags.
  for (const auto& [node, support] : model.m_nodeSupports)
    d.nodeSupports[model.m_nodes.at(node).meshIndex].Merge(support.flags);
  for (const auto& [edge, support] : model.m_edgeSupports)
    for (int k : d.edgeNodeLists.at(edge).nodes) d.nodeSupports[k].Merge(support.flags);

  // Element edges, smaller node first -> (element, local edge), first owner kept.
  std::map<std::pair<int, int>, std::pair<int, int>> owner;
  for (size_t e = 0; e < d.elements.size(); ++e) {
    const auto& el = d.elements[e];
    for (size_t k = 0; k < el.size(); ++k) {
      const int p = el[k], q = el[(k + 1) % el.size()];
      // emplace keeps the first element that lists an edge, so an edge shared by two elements is
      // owned by the lower-numbered one.
      owner.emplace(std::make_pair(std::min(p, q), std::max(p, q)),
                    std::make_pair(static_cast<int>(e), static_cast<int>(k)));
    }
  }
  d.loadRecords.clear();
  for (const auto& [id, load] : model.m_edgeLoads) {
    const MeshEdgeNodeList& list = d.edgeNodeLists.at(load.edge);
    if (list.nodes.size() < 2) continue;
    const double len = list.length;
    double c = 0.0;
    for (size_t k = 0; k + 1 < list.nodes.size(); ++k) {
      const int a = list.nodes[k], b = list.nodes[k + 1];
      const double chord = std::hypot(d.nodeX[b] - d.nodeX[a], d.nodeY[b] - d.nodeY[a]);
      // t0 and t1 are the piece's ends as fractions of the polyline length. Pieces wholly outside
      // [start, end], or with no owning element, get no record.
      const double t0 = c / len, t1 = (c + chord) / len;
      c += chord;
      if (t0 > load.end || load.start > t1) continue;
      const auto it = owner.find({std::min(a, b), std::max(a, b)});
      if (it == owner.end()) continue;
      MeshLoadRecord r;
      r.firstNode = a;
      r.secondNode = b;
      r.element = it->second.first;
      r.localEdge = it->second.second;
      r.loadId = id;
      // Example: len 1 and a piece from t0 = 0.25 to t1 = 0.5 (chord 0.25) under a load from 0.3
      // to 1 gives pieceStart 0.2 and loadStart 0. Since t1 < end, it also gives pieceEnd 1 and
      // loadEnd (0.5 - 0.3) / 0.7, about 0.286.
      if (t0 <= load.start + 1e-6) {
        r.pieceStart = (load.start - t0) * len / chord;
        r.loadStart = 0.0;
      } else {
        r.pieceStart = 0.0;
        r.loadStart = (t0 - load.start) / (load.end - load.start);
      }
      if (t1 >= load.end - 1e-6) {
        r.pieceEnd = (load.end - t0) * len / chord;
        r.loadEnd = 1.0;
      } else {
        r.pieceEnd = 1.0;
        r.loadEnd = (t1 - load.start) / (load.end - load.start);
      }
      d.loadRecords.push_back(r);
    }
  }
  d.contourElementLists.clear();
  for (const auto& [id, contour] : model.m_contours) {
    // The contour with id 1 gets no element list.
    if (id == 1) continue;
    std::vector<double> xs, ys;
    for (int32_t n : contour.nodeIds) {
      xs.push_back(model.m_nodes.at(n).x);
      ys.push_back(model.m_nodes.at(n).y);
    }
    std::vector<int>& list = d.contourElementLists[id];
    for (size_t e = 0; e < d.elements.size(); ++e) {
      double cx = 0.0, cy = 0.0;
      for (int k : d.elements[e]) {
        cx += d.nodeX[k];
        cy += d.nodeY[k];
      }
      const auto n = static_cast<double>(d.elements[e].size());
      // An element belongs to the contour when the average of its nodes lies inside the polygon of
      // the contour's model nodes.
      if (InPolygon(xs, ys, cx / n, cy / n)) list.push_back(static_cast<int>(e));
    }
  }
}

// Holds one reference, released in the destructor. A mesh ReplaceMesh rejects fails the test but
// is still kept.
Mesh::Mesh(MeshData d) {
  CComObject<ZarpMesh2D>* object = nullptr;
  EXPECT_EQ(CComObject<ZarpMesh2D>::CreateInstance(&object), S_OK);
  object->AddRef();
  p = object;
  const MeshDataError check = p->ReplaceMesh(std::move(d));
  EXPECT_TRUE(check.ok());
}

Mesh::~Mesh() { Face()->Release(); }

// Answers 0 on success, otherwise the code of the coreFemException, copying its message if one was
// asked for.
int32_t CalculateCode(coreFemFactory& f, std::string* message) {
  try {
    f.Calculate();
  } catch (const coreFemException& e) {
    if (message != nullptr) *message = e.message;
    return e.code;
  }
  return 0;
}

double Displacement(coreFemFactory& f, const char* loadCase, int32_t node, int32_t component) {
  // -12345 comes back unchanged if the query writes nothing.
  double v = -12345.0;
  f.GetDisplacement(loadCase, node, component, v);
  return v;
}

double Stress(coreFemFactory& f, const char* loadCase, int32_t node, int32_t component) {
  double v = -12345.0;
  f.GetStress(loadCase, node, component, v);
  return v;
}

Resultant ReactionResultant(coreFemFactory& f, const ZarpMesh2D& mesh, const char* loadCase) {
  Resultant r;
  EXPECT_TRUE(f.SelectReactionLoadCase(loadCase));
  int32_t node = -1;
  double fx = 0.0;
  // NextReaction walks the supported nodes with their x reaction, and the y reaction is read
  // separately. The moment is taken about the origin, x fy - y fx.
  while (f.NextReaction(0, node, fx)) {
    double fy = 0.0;
    EXPECT_TRUE(f.GetReactionAtNode(loadCase, node, 1, fy));
    const double x = mesh.NodeX()[static_cast<size_t>(node)], y = mesh.NodeY()[static_cast<size_t>(node)];
    r.fx += fx;
    r.fy += fy;
    r.m += x * fy - y * fx;
  }
  return r;
}

Resultant LoadResultant(ZarpModel2D& model, const char* loadCase) {
  Resultant r;
  for (const auto& [id, load] : model.m_nodeLoads) {
    if (!(load.loadCase == CString(loadCase))) continue;
    const ModelNode& n = model.m_nodes.at(load.node);
    r.fx += load.values[0];
    r.fy += load.values[1];
    r.m += n.x * load.values[1] - n.y * load.values[0];
  }
  for (const auto& [id, load] : model.m_edgeLoads) {
    if (!(load.loadCase == CString(loadCase))) continue;
    const ModelEdge& edge = model.m_edges.at(load.edge);
    const ModelNode& a = model.m_nodes.at(edge.node1);
    const ModelNode& b = model.m_nodes.at(edge.node2);
    const double L = std::hypot(b.x - a.x, b.y - a.y);
    // c and s are the edge's direction cosines. Local loads (p along the edge, q across it) are
    // turned into global qx, qy with them.
    const double c = (b.x - a.x) / L, s = (b.y - a.y) / L;
    // Simpson's rule over the load parameter is exact: the integrands are
    // at most quadratic in it.
    const double weights[3] = {1.0 / 6.0, 4.0 / 6.0, 1.0 / 6.0};
    // span is the loaded length. For example, a uniform global qy of -12e3 over a whole edge of 10
    // sums to (1/6 + 4/6 + 1/6) * 10 * -12e3 = -120e3.
    const double span = L * (load.end - load.start);
    for (int k = 0; k < 3; ++k) {
      const double t = 0.5 * k;
      const double p = (1 - t) * load.startValues[0] + t * load.endValues[0];
      const double q = (1 - t) * load.startValues[1] + t * load.endValues[1];
      const double qx = load.globalAxes ? p : c * p - s * q;
      const double qy = load.globalAxes ? q : s * p + c * q;
      // sigma maps the Simpson point t to the edge parameter, so the moment uses the load's actual
      // position.
      const double sigma = load.start + t * (load.end - load.start);
      const double x = a.x + sigma * (b.x - a.x), y = a.y + sigma * (b.y - a.y);
      r.fx += weights[k] * span * qx;
      r.fy += weights[k] * span * qy;
      r.m += weights[k] * span * (x * qy - y * qx);
    }
  }
  return r;
}

}  // namespace femtest
