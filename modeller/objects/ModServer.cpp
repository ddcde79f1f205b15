/*
 * Implements the two operation chains. ModServer composes its modifications into one map, forward
 * through the list and backward in reverse; it saves its members followed by edge property records
 * and expands edge graphs for extrusions. ModRefServer only stores, saves, loads and copies its
 * references. Both loads read into locals and append to the server only when the stream reports no
 * failure.
 */
#include "modeller/objects/ModServer.h"

#include "modeller/kernel/M_ObjEditable.h"
#include "modeller/kernel/ModellerState.h"
#include "modeller/objects/ObjectItemFactory.h"

// ---- ModServer ----

std::unique_ptr<M_ObjEditable> ModServer::TransformObject(M_ObjEditable* object) {
  if (!object) return nullptr;
  // Each member receives the previous result and returns a new object; the assignment deletes the
  // previous one, and a null return ends the chain with null.
  std::unique_ptr<M_ObjEditable> result = object->CloneForEdit();
  for (const auto& m : members) {
    if (!result) break;
    result = m->TransformObject(result.get());
  }
  return result;
}

std::unique_ptr<M_ObjEditable> ModServer::InverseTransformObject(M_ObjEditable* object) {
  if (!object) return nullptr;
  std::unique_ptr<M_ObjEditable> result = object->CloneForEdit();
  // Members run last to first to undo a forward pass: with members A then B, TransformObject gives
  // B(A(x)) and this gives A-inverse(B-inverse(x)).
  for (auto m = members.rbegin(); m != members.rend() && result; ++m)
    result = (*m)->InverseTransformObject(result.get());
  return result;
}

Point3D ModServer::TransformPoint(const Point3D& p) {
  Point3D q = p;
  for (const auto& m : members) q = m->TransformPoint(q);
  return q;
}

Point3D ModServer::InverseTransformPoint(const Point3D& p) {
  Point3D q = p;
  for (auto m = members.rbegin(); m != members.rend(); ++m) q = (*m)->InverseTransformPoint(q);
  return q;
}

std::vector<ModItem> ModServer::Save() {
  ModItemStream s;
  s.Begin(0);
  s.WriteInt(kind);
  s.WriteCount(GetMemberCount());
  for (const auto& m : members) s.AppendItems(m->Save());
  s.WriteCount(static_cast<std::int32_t>(edges.size()));
  // Only each edge's dataset record is written; node indices, points and the node list are not, so
  // Load fills only the datasets of the edges it appends.
  for (const DefEdge& e : edges) s.AppendItems(e.dataset.Save());
  return s.ToArray();
}

std::int32_t ModServer::Load(const ModItemSpan& items, std::int32_t start) {
  ModItemStream s(items, start);
  s.SetPosition(0);
  std::int32_t k = kind;
  s.ReadInt(k);
  std::int32_t n = 0;
  s.ReadCount(n);
  std::vector<std::unique_ptr<ModModification>> read = ReadMembersOf<ModModification>(s, n);
  std::vector<DefEdge> readEdges;
  // Edge records exist from format version 1, which the enclosing object load sets; at version 0
  // the record ends after the members.
  if (GetModFormatVersion() >= 1) {
    std::int32_t m = 0;
    s.ReadCount(m);
    if (s.CheckCount(m, 1)) {
      readEdges.resize(static_cast<std::size_t>(m));
      for (DefEdge& e : readEdges)
        if (!s.ReadNested([&](const ModItemSpan& span, std::int32_t at) { return e.dataset.Load(span, at); })) break;
    }
  }
  // Everything was read into locals, so a failed stream leaves the server as it was.
  if (s.Failed()) return -1;
  kind = k;
  for (auto& m : read) members.push_back(std::move(m));
  edges.insert(edges.end(), readEdges.begin(), readEdges.end());
  return s.GetPosition();
}

std::int32_t ModServer::CopyTo(Mod* target, std::int32_t flag) {
  auto* t = dynamic_cast<ModServer*>(target);
  if (!t || t == this) return 0;
  t->kind = kind;
  for (const auto& m : members)
    if (auto c = CloneAs<ModModification>(*m, flag)) t->members.push_back(std::move(c));
  t->edges = edges;
  return 1;
}

std::unique_ptr<Mod> ModServer::Clone(std::int32_t flag) {
  auto s = std::make_unique<ModServer>();
  CopyTo(s.get(), flag);
  return s;
}

ModModification* ModServer::GetMember(std::int32_t i) const {
  if (i < 0 || i >= GetMemberCount()) return nullptr;
  return members[static_cast<std::size_t>(i)].get();
}

void ModServer::RemoveMember(std::int32_t i) {
  if (i < 0 || i >= GetMemberCount()) return;
  members.erase(members.begin() + i);
}

void ModServer::ApplyToEdges(std::vector<DefEdgeNode>& givenNodes, std::vector<DefEdge>& givenEdges) {
  // Only the server's own lists are emptied; the given lists are changed in place and grow with
  // every extrusion member.
  nodes.clear();
  edges.clear();
  for (const auto& m : members) {
    // With 4 nodes and 4 edges, a kind-7 member makes nodes 4 to 7 copies of nodes 0 to 3 and
    // edges 4 to 7 copies with indices raised by 4, and adds edges 8 to 11 joining node j to node
    // 4 + j: 8 nodes, 12 edges. A second kind-7 member repeats this on the grown lists, giving 16
    // nodes.
    if (m->GetKind() == 7) {
      const auto n = static_cast<std::int32_t>(givenNodes.size());
      // The reservations cover every push this member makes, so the elements copied from the same
      // vectors stay valid while the vectors grow.
      givenNodes.reserve(2 * givenNodes.size());
      givenEdges.reserve(2 * givenEdges.size() + givenNodes.size());
      for (std::int32_t j = 0; j < n; ++j) givenNodes.push_back(givenNodes[static_cast<std::size_t>(j)]);
      const std::size_t edgeCount = givenEdges.size();
      for (std::size_t k = 0; k < edgeCount; ++k) {
        DefEdge copy;
        const DefEdge& e = givenEdges[k];
        copy.startNode = e.startNode + n;
        copy.endNode = e.endNode + n;
        copy.curveKind = e.curveKind;
        copy.curvePoint = e.curvePoint;
        copy.points = e.points;
        givenEdges.push_back(copy);
      }
      for (std::int32_t j = 0; j < n; ++j) {
        DefEdge side;
        side.startNode = j;
        side.endNode = n + j;
        side.points = {givenNodes[static_cast<std::size_t>(j)].point,
                       givenNodes[static_cast<std::size_t>(n + j)].point};
        givenEdges.push_back(side);
      }
    } else {
      // Any other member maps every point by the whole server's TransformPoint, not by that member
      // alone.
      for (DefEdgeNode& node : givenNodes) node.point = TransformPoint(node.point);
      for (DefEdge& e : givenEdges)
        for (Point3D& p : e.points) p = TransformPoint(p);
    }
  }
}

// ---- ModRefServer ----

std::vector<ModItem> ModRefServer::Save() {
  // Unlike ModServer, no edge count follows the members, so Load reads nothing after them.
  ModItemStream s;
  s.Begin(0);
  s.WriteInt(kind);
  s.WriteCount(GetMemberCount());
  for (const auto& m : members) s.AppendItems(m->Save());
  return s.ToArray();
}

std::int32_t ModRefServer::Load(const ModItemSpan& items, std::int32_t start) {
  ModItemStream s(items, start);
  s.SetPosition(0);
  std::int32_t k = kind;
  s.ReadInt(k);
  std::int32_t n = 0;
  s.ReadCount(n);
  std::vector<std::unique_ptr<ModReference>> read = ReadMembersOf<ModReference>(s, n);
  // Failure leaves the server unchanged; success appends the references that were read.
  if (s.Failed()) return -1;
  kind = k;
  for (auto& r : read) members.push_back(std::move(r));
  return s.GetPosition();
}

std::int32_t ModRefServer::CopyTo(Mod* target, std::int32_t flag) {
  auto* t = dynamic_cast<ModRefServer*>(target);
  if (!t || t == this) return 0;
  t->kind = kind;
  for (const auto& m : members) {
    // Each member is copied into a fresh ModReference, so the target gains exactly one member per
    // source member.
    auto r = std::make_unique<ModReference>();
    m->CopyTo(r.get(), flag);
    t->members.push_back(std::move(r));
  }
  return 1;
}

std::unique_ptr<Mod> ModRefServer::Clone(std::int32_t flag) {
  auto s = std::make_unique<ModRefServer>();
  CopyTo(s.get(), flag);
  return s;
}

ModReference* ModRefServer::GetMember(std::int32_t i) const {
  if (i < 0 || i >= GetMemberCount()) return nullptr;
  return members[static_cast<std::size_t>(i)].get();
}

void ModRefServer::RemoveMember(std::int32_t i) {
  if (i < 0 || i >= GetMemberCount()) return;
  members.erase(members.begin() + i);
}

void ModRefServer::Discretize(std::vector<DefEdgeNode>& /*givenNodes*/, std::vector<DefEdge>& /*givenEdges*/,
                              const ArcDivision* /*division*/) {
  nodes.clear();
  edges.clear();
}
