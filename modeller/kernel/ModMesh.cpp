#include "modeller/kernel/ModMesh.h"

#include <algorithm>
#include <cmath>

#include "modeller/kernel/M_ObjEditable.h"
#include "modeller/kernel/ModObjectAccessLock.h"
#include "modeller/kernel/ModObjectServices.h"
#include "modeller/kernel/ModellerState.h"

namespace {

// Squared distance of o from the edge a-b (from the nearer end beyond the
// ends; from a for an edge of no length), from coordinates relative to a so
// that it keeps its digits far from the origin.
double EdgeDistanceSq(const Point3D& a, const Point3D& b, const Point3D& o) {
  const Point3D edge = b - a, q = o - a;
  const double lengthSq = edge.SquaredLength();
  const double t = lengthSq > 0.0 ? std::clamp(q.Dot(edge) / lengthSq, 0.0, 1.0) : 0.0;
  return (q - t * edge).SquaredLength();
}

}  // namespace

ModMesh::~ModMesh() {
  ModObjectAccessCriticalStarter guard(ModLockReason::MeshDestructor);
  ClearCache();
}

void ModMesh::ClearCache() { outlineCache.clear(); }

void ModMesh::AddDisplacement(std::int32_t nodeNumber, const Point3D& vector) {
  nodeNumbers.resize(EntryCount());
  vectors.resize(EntryCount());
  nodeNumbers.push_back(nodeNumber);
  vectors.push_back(vector);
}

// ---- Handle transforms ----

std::unique_ptr<M_ObjEditable> ModMesh::MoveHandles(M_ObjEditable* object, double sign) {
  if (!object) return nullptr;
  std::unique_ptr<M_ObjEditable> copy = object->CloneForEdit();
  if (!copy) return nullptr;
  const std::size_t entries = EntryCount();
  PointCursor c;
  while (Point3D* h = copy->NextHandle(c)) {
    const std::int32_t number = c.position;  // the handle's position counted from 1
    for (std::size_t m = 0; m < entries; ++m)
      if (nodeNumbers[m] == number) *h += sign * vectors[m];
  }
  return copy;
}

std::unique_ptr<M_ObjEditable> ModMesh::TransformObject(M_ObjEditable* object) { return MoveHandles(object, 1.0); }

std::unique_ptr<M_ObjEditable> ModMesh::InverseTransformObject(M_ObjEditable* object) {
  return MoveHandles(object, -1.0);
}

// ---- Carrying a point ----

const std::vector<Point3D>* ModMesh::OutlineBefore(ModModifiedObject* object, std::int32_t i, std::int32_t j,
                                                   double x) {
  for (const CachedOutline& c : outlineCache)
    if (std::fabs(c.parameter - x) < 1e-6) return object->OutlinePoints(c.outline.get());

  // The object's handles run through modifications 0 .. i - 1 in full and
  // through modification i at x with only the sub-operations before this one.
  std::unique_ptr<M_ObjEditable> outline = object->NewBufferedOutline(x);
  const std::int32_t last = std::min(i, object->GetModificationCount() - 1);
  for (std::int32_t k = 0; k <= last && outline; ++k) {
    ModModificationAccess* mk = object->GetModification(k);
    if (!mk) continue;
    const bool own = k == i;
    if (own) mk->CutSubOperations(std::clamp(j, 0, mk->GetSubOperationCount()));
    std::unique_ptr<M_ObjEditable> next = mk->InterpolateBody(outline.get(), own ? x : 1.0, object, k, own ? j - 1 : -1);
    if (own) mk->RestoreSubOperations();
    outline = std::move(next);
  }
  if (!outline) return nullptr;
  const std::vector<Point3D>* points = object->OutlinePoints(outline.get());
  if (!points) return nullptr;
  outlineCache.push_back({x, std::move(outline)});
  return points;
}

Point3D ModMesh::PointAtParameter(const Point3D& p, double x, ModModifiedObject* object, std::int32_t i,
                                  std::int32_t j, std::int32_t direction) {
  if ((direction != 0 && direction != 1) || !object) return p;
  const std::vector<Point3D>* outline = OutlineBefore(object, i, j, x);
  if (!outline || outline->empty()) return p;
  const std::size_t n = outline->size();
  const std::size_t entries = EntryCount();

  // Per vertex the vector of the first entry naming it (V) and of the last
  // (V'); entries naming no vertex are skipped.
  const auto vertexOf = [&](std::size_t m) -> std::size_t {
    const std::int32_t number = nodeNumbers[m];
    return number >= 1 && static_cast<std::size_t>(number) <= n ? static_cast<std::size_t>(number - 1) : n;
  };
  std::vector<Point3D> firstVector(n), lastVector(n);
  std::vector<char> listed(n, 0);
  for (std::size_t m = 0; m < entries; ++m) {
    const std::size_t k = vertexOf(m);
    if (k == n) continue;
    if (!listed[k]) firstVector[k] = vectors[m];
    listed[k] = 1;
    lastVector[k] = vectors[m];
  }

  // The working polygon starts at the outline, deformed for the way back.
  std::vector<Point3D> w = *outline;
  if (direction == 1)
    for (std::size_t k = 0; k < n; ++k) w[k] += firstVector[k];

  const ModellerSettings& settings = ModellerState().settings;
  const std::int32_t steps = std::max<std::int32_t>(1, settings.displacementStepCount);
  double h = 1.0 / steps;
  Point3D o = p;
  double runningSum = 0.0;  // S: not reset between steps
  std::vector<double> d(n), e(n), inverseE(n), wa(n), wb(n), weight(n);
  std::vector<char> marked(n);

  for (std::int32_t step = 0; step < steps; ++step) {
    for (std::size_t k = 0; k < n; ++k) {
      d[k] = (w[k] - o).Length();
      runningSum += d[k];
    }
    const double eps = std::max(1e-6 * runningSum, 1e-30);
    // The edge distances' own measure of eps: squared unless their roots are
    // taken.
    const double edgeEps = settings.displacementRootDistances != 0 ? eps : eps * eps;

    std::size_t nc = 0;
    for (std::size_t k = 0; k < n; ++k) {
      marked[k] = d[k] < eps && !(direction == 1 && nc > 0);
      if (marked[k]) ++nc;
    }

    // Edges and the nearest one; an ordinary edge wins a near tie against an
    // edge whose vertex indices lie farther apart (the closing edge).
    std::size_t best = 0;
    bool finiteInverses = true;
    if (nc == 0) {
      const auto indexGap = [&](std::size_t k) { return k + 1 < n ? std::size_t{1} : n - 1; };
      for (std::size_t k = 0; k < n; ++k) {
        const std::size_t k1 = (k + 1) % n;
        e[k] = EdgeDistanceSq(w[k], w[k1], o);
        if (settings.displacementRootDistances != 0) e[k] = std::sqrt(e[k]);
        const double ia = 1.0 / d[k], ib = 1.0 / d[k1];
        wa[k] = ia / (ia + ib);
        wb[k] = ib / (ia + ib);
        inverseE[k] = 1.0 / e[k];
        if (!std::isfinite(inverseE[k])) finiteInverses = false;
        if (k > 0 && (e[k] < e[best] || (e[k] < e[best] + edgeEps && indexGap(k) < indexGap(best)))) best = k;
      }
    }

    Point3D t;
    bool lastStep = false;
    if (settings.displacementWeighting == 0 || nc > 0 || e[best] < edgeEps || !finiteInverses) {
      // Vertex or edge case: one final step.
      std::fill(weight.begin(), weight.end(), 0.0);
      if (nc == 0) {
        const std::size_t a = best, b = (best + 1) % n;
        const double ia = 1.0 / d[a], ib = 1.0 / d[b];
        weight[a] += ia / (ia + ib);
        weight[b] += ib / (ia + ib);
      } else {
        for (std::size_t k = 0; k < n; ++k)
          if (marked[k]) weight[k] = 1.0 / static_cast<double>(nc);
      }
      h = 1.0;
      lastStep = true;
      for (std::size_t k = 0; k < n; ++k)
        if (weight[k] > 1e-6) t += (weight[k] * h) * firstVector[k];
    } else {
      double sum = 0.0;
      for (std::size_t k = 0; k < n; ++k) sum += inverseE[k];
      for (std::size_t k = 0; k < n; ++k) {
        const double we = inverseE[k] / sum;
        t += we * (wa[k] * h * lastVector[k] + wb[k] * h * lastVector[(k + 1) % n]);
      }
    }

    if (direction == 0) o += x * t;
    else o -= x * t;
    if (lastStep) break;

    // The working polygon follows the point: towards the deformed outline
    // forward, back towards the original backward.
    const double advance = (direction == 0 ? x : -x) * h;
    for (std::size_t m = 0; m < entries; ++m) {
      const std::size_t k = vertexOf(m);
      if (k < n) w[k] += advance * vectors[m];
    }
  }
  return o;
}

// ---- Saving, loading, copying ----

std::vector<ModItem> ModMesh::Save() {
  const std::size_t entries = EntryCount();
  ModItemStream s;
  s.Begin(0);
  s.WriteInt(kind);
  s.WriteCount(static_cast<std::int32_t>(entries));
  s.WriteCount(static_cast<std::int32_t>(entries));
  for (std::size_t m = 0; m < entries; ++m) s.WritePoint(vectors[m]);
  for (std::size_t m = 0; m < entries; ++m) s.WriteInt(nodeNumbers[m]);
  {
    ModObjectAccessCriticalStarter guard(ModLockReason::MeshSave);
    ClearCache();
  }
  return s.ToArray();
}

std::int32_t ModMesh::Load(const ModItemSpan& items, std::int32_t start) {
  ModItemStream s(items, start);
  s.SetPosition(0);
  std::int32_t k = kind;
  s.ReadInt(k);
  std::int32_t vectorCount = 0, numberCount = 0;
  s.ReadCount(vectorCount);  // a count that cannot be read stays 0
  s.ReadCount(numberCount);
  // Every vector and node number takes one item.
  if (!s.CheckCount(vectorCount, 1) || !s.CheckCount(numberCount, 1) ||
      std::int64_t{vectorCount} + numberCount > s.Remaining())
    return -1;

  std::vector<Point3D> newVectors;
  newVectors.reserve(static_cast<std::size_t>(vectorCount));
  Point3D previous;
  for (std::int32_t m = 0; m < vectorCount; ++m) {
    s.ReadPoint(previous);  // an item of another tag repeats the previous vector
    newVectors.push_back(previous);
  }
  std::vector<std::int32_t> newNumbers;
  newNumbers.reserve(static_cast<std::size_t>(numberCount));
  for (std::int32_t m = 0; m < numberCount; ++m) {
    std::int32_t number = 0;
    s.ReadCount(number);
    newNumbers.push_back(number);
  }
  if (s.Failed()) return -1;

  // The lists stay parallel: the longer is cut to the shorter.
  const std::size_t common = std::min(newVectors.size(), newNumbers.size());
  newVectors.resize(common);
  newNumbers.resize(common);
  kind = k;
  vectors = std::move(newVectors);
  nodeNumbers = std::move(newNumbers);
  {
    ModObjectAccessCriticalStarter guard(ModLockReason::MeshLoad);
    ClearCache();
  }
  return s.GetPosition();
}

std::int32_t ModMesh::CopyTo(Mod* target, std::int32_t /*flag*/) {
  auto* t = dynamic_cast<ModMesh*>(target);
  if (!t || t == this) return 0;
  t->kind = kind;
  const std::size_t entries = EntryCount();
  for (std::size_t m = 0; m < entries; ++m) t->AddDisplacement(nodeNumbers[m], vectors[m]);
  ModObjectAccessCriticalStarter guard(ModLockReason::MeshCopyTo);
  t->ClearCache();
  for (const CachedOutline& c : outlineCache) {
    std::unique_ptr<M_ObjEditable> copy = c.outline ? c.outline->CloneForEdit() : nullptr;
    if (copy) t->outlineCache.push_back({c.parameter, std::move(copy)});
  }
  return 1;
}

std::unique_ptr<Mod> ModMesh::Clone(std::int32_t flag) {
  auto m = std::make_unique<ModMesh>();
  CopyTo(m.get(), flag);
  return m;
}
