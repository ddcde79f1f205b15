/*
 * Turns the stored polylines into edges and saves, loads, copies and clones every field, with
 * handle access that walks all polylines as one flat sequence. Save and Load must stay in step
 * item for item: form picks the three-point branch or the index-list branch in both, and Load
 * gates realB, the polylines and the outline on the format version. Load reads into locals and
 * commits only when the stream has not failed, else it returns -1.
 */
#include "modeller/kernel/DefIntObj.h"

#include "modeller/kernel/DefEdge.h"
#include "modeller/kernel/ModellerState.h"

namespace {

// A length as tag 3 while it fits, else as tag 8 (ReadIntAsShort takes both).
void WriteLength(ModItemStream& s, std::size_t n) { s.WriteShortOrInt(static_cast<std::int32_t>(n)); }

}  // namespace

void DefIntObj::Discretize(std::vector<DefEdgeNode>& nodes, std::vector<DefEdge>& edges, ArcDivision* /*division*/) {
  // The old list is copied before clearing because its datasets are carried over by index below.
  const std::vector<DefEdge> previous = edges;
  edges.clear();
  nodes.clear();
  for (const std::vector<Point3D>& polyline : polylines) {
    DefEdge e;
    e.points = polyline;
    // -1 marks an edge with no node; the node list stays empty.
    e.startNode = -1;
    e.endNode = -1;
    edges.push_back(std::move(e));
  }
  // Example: with 3 previous edges and 5 polylines, edges 0 to 2 keep their datasets and edges 3
  // and 4 get default ones; previous edges beyond the polyline count lose theirs.
  for (std::size_t i = 0; i < edges.size() && i < previous.size(); ++i) edges[i].dataset = previous[i].dataset;
}

std::vector<ModItem> DefIntObj::Save() {
  ModItemStream s;
  s.Begin(0);
  s.WriteInt(kind);
  WriteLength(s, indexListA.size());
  for (const std::int32_t v : indexListA) s.WriteInt(v);
  // Whole, so that the reader takes the branch this Save takes: a form whose
  // low 16 bits alone were 1 would read as the three-point form.
  s.WriteShortOrInt(form);
  if (form == 1) {
    s.WritePoint(pointA);
    s.WritePoint(pointB);
    s.WritePoint(pointC);
  } else {
    WriteLength(s, indexListB.size());
    for (const std::int32_t v : indexListB) s.WriteInt(v);
    s.WriteIntAsShort(formValue);
  }
  s.WriteShort(shortA);
  s.WriteShort(shortB);
  // realB is written last of the reals because Load reads it last and only from format 10.
  s.WriteDouble(realA);
  s.WriteShort(shortC);
  s.WriteDouble(realC);
  s.WriteDouble(realB);
  WriteLength(s, polylines.size());
  for (const std::vector<Point3D>& polyline : polylines) {
    WriteLength(s, polyline.size());
    for (const Point3D& p : polyline) s.WritePoint(p);
  }
  s.AppendItems(outline.Save());
  return s.ToArray();
}

std::int32_t DefIntObj::Load(const ModItemSpan& items, std::int32_t start) {
  const std::int32_t version = GetModFormatVersion();
  ModItemStream s(items, start);
  s.SetPosition(0);
  // Every field is read into a local seeded with its current value; the members are assigned only
  // after the Failed check.
  std::int32_t k = kind;
  s.ReadInt(k);
  std::vector<std::int32_t> a, b;
  // Reads a length (tag 3 or 8) and then that many ints; when CheckCount refuses the length the
  // list stays empty.
  const auto readList = [&](std::vector<std::int32_t>& list) {
    std::int32_t n = 0;
    s.ReadIntAsShort(n);
    if (!s.CheckCount(n, 1)) return;
    list.resize(static_cast<std::size_t>(n));
    for (std::int32_t& v : list) s.ReadInt(v);
  };
  readList(a);
  std::int32_t f = form, fv = formValue;
  Point3D pa = pointA, pb = pointB, pc = pointC;
  s.ReadIntAsShort(f);
  // Must match Save's test: only form exactly 1 reads the three points, and then indexListB is
  // emptied and formValue keeps its value.
  if (f == 1) {
    s.ReadPoint(pa);
    s.ReadPoint(pb);
    s.ReadPoint(pc);
  } else {
    readList(b);
    s.ReadIntAsShort(fv);
  }
  std::int16_t sa = shortA, sb = shortB, sc = shortC;
  double ra = realA, rb = realB, rc = realC;
  s.ReadShort(sa);
  s.ReadShort(sb);
  s.ReadDouble(ra);
  s.ReadShort(sc);
  s.ReadDouble(rc);
  if (version >= 10) s.ReadDouble(rb);
  else rb = 1.0;
  std::vector<std::vector<Point3D>> lines;
  if (version >= 12) {
    std::int32_t n = 0;
    s.ReadIntAsShort(n);
    if (s.CheckCount(n, 1)) {
      lines.resize(static_cast<std::size_t>(n));
      for (std::vector<Point3D>& line : lines) {
        std::int32_t m = 0;
        s.ReadIntAsShort(m);
        // A refused inner count stops the reading; this and the remaining polylines stay empty.
        if (!s.CheckCount(m, 1)) break;
        line.resize(static_cast<std::size_t>(m));
        for (Point3D& p : line) s.ReadPoint(p);
      }
    }
  }
  std::unique_ptr<ModContour> loaded;
  // The outline is loaded into a fresh contour and replaces the current one only on success;
  // format 15 and below keep the outline as it is.
  if (version > 15) {
    loaded = std::make_unique<ModContour>();
    s.ReadNested([&](const ModItemSpan& span, std::int32_t at) { return loaded->Load(span, at); });
  }
  if (s.Failed()) return -1;
  kind = k;
  indexListA = std::move(a);
  indexListB = std::move(b);
  form = f;
  formValue = fv;
  pointA = pa;
  pointB = pb;
  pointC = pc;
  shortA = sa;
  shortB = sb;
  shortC = sc;
  realA = ra;
  realB = rb;
  realC = rc;
  polylines = std::move(lines);
  if (loaded) {
    ReplaceContour(outline, *loaded, 0);
  }
  return s.GetPosition();
}

void DefIntObj::CopyTo(ModObjectDef* target, std::int32_t copyMode) {
  auto* t = dynamic_cast<DefIntObj*>(target);
  // Only DefIntObj targets are filled; the self test keeps ReplaceContour from getting outline as
  // both target and source.
  if (!t || t == this) return;
  ModObjectDef::CopyTo(t, copyMode);
  t->kind = kind;
  t->indexListA = indexListA;
  t->indexListB = indexListB;
  t->form = form;
  t->formValue = formValue;
  t->pointA = pointA;
  t->pointB = pointB;
  t->pointC = pointC;
  t->shortA = shortA;
  t->shortB = shortB;
  t->realA = realA;
  t->realB = realB;
  t->shortC = shortC;
  t->realC = realC;
  t->polylines = polylines;
  ReplaceContour(t->outline, outline, 0);
}

std::unique_ptr<ModObjectDef> DefIntObj::Clone(std::int32_t copyMode) {
  auto d = std::make_unique<DefIntObj>();
  // A fresh default object filled by CopyTo, so Clone follows CopyTo's rules on copyMode.
  CopyTo(d.get(), copyMode);
  return d;
}

std::int32_t DefIntObj::GetHandleCount() {
  std::size_t n = 0;
  for (const auto& line : polylines) n += line.size();
  return static_cast<std::int32_t>(n);
}

Point3D* DefIntObj::GetHandle(std::int32_t i) {
  // Negative indices and those past the last polyline give the zero point, not null.
  if (i < 0) return ModZeroPoint();
  auto k = static_cast<std::size_t>(i);
  for (auto& line : polylines) {
    // k is reduced by each polyline's size until it falls inside one: with polylines of 3 and 4
    // points, i = 5 gives point 2 of the second.
    if (k < line.size()) return &line[k];
    k -= line.size();
  }
  return ModZeroPoint();
}
