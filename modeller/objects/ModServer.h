#pragma once
// The operation chains of a ModObject:
//   ModServer (kind 10)     an ordered, owning list of modifications that, as
//                           a Mod, composes them: forward in list order,
//                           backward in reverse order
//   ModRefServer (kind 11)  an ordered, owning list of references that does
//                           not compose them (its maps are the identity)
// Both carry node and edge lists that travel with them: of the edges only
// the ModServer saves the property records; nodes are never saved.
//
// Records (no count header): ModServer: kind (8), member count n (8), the n
// member records, edge count m (8), the m edges' DefEdgeDataset records (read
// from format version 1). ModRefServer: kind (8), member count n (8), the n
// member records. Load appends; a nested object of another class is consumed
// and dropped; -1 (server unchanged) for refused items.
//
// CopyTo acts only on a target of the same class and appends clones of the
// members to what the target holds (ModServer also replaces the target's
// edges by a copy of its own; nodes are not copied).

#include <cstdint>
#include <memory>
#include <vector>

#include "modeller/kernel/DefEdge.h"
#include "modeller/objects/ModModification.h"
#include "modeller/objects/ModReference.h"

class ModServer : public Mod {
 public:
  ModServer() = default;
  ModServer(const ModServer&) = delete;
  ModServer& operator=(const ModServer&) = delete;

  std::int32_t GetKind() const override { return kind; }
  // The editable's CloneForEdit taken through every member's TransformObject
  // in order (inverse: every InverseTransformObject, last first). Caller owns
  // it; null when a copy cannot be made.
  std::unique_ptr<M_ObjEditable> TransformObject(M_ObjEditable* object) override;
  std::unique_ptr<M_ObjEditable> InverseTransformObject(M_ObjEditable* object) override;
  Point3D TransformPoint(const Point3D& p) override;
  Point3D InverseTransformPoint(const Point3D& p) override;
  std::vector<ModItem> Save() override;
  std::int32_t Load(const ModItemSpan& items, std::int32_t start) override;
  std::int32_t CopyTo(Mod* target, std::int32_t flag) override;
  std::unique_ptr<Mod> Clone(std::int32_t flag) override;

  // Appends a modification; the server owns it. A null member is not added.
  void AddMember(std::unique_ptr<ModModification> m) {
    if (m) members.push_back(std::move(m));
  }
  // Member i, or null out of range.
  ModModification* GetMember(std::int32_t i) const;
  std::int32_t GetMemberCount() const { return static_cast<std::int32_t>(members.size()); }
  // Deletes member i (nothing out of range).
  void RemoveMember(std::int32_t i);
  void RemoveAll() { members.clear(); }
  // 0: only members of kinds 1 and 2 merge, and no modification has them.
  std::int32_t MergeWithPrevious(std::int32_t /*i*/) { return 0; }
  // Empties the server's own lists, then per member in order: an extrusion
  // appends a copy of every given node (node n + j copies node j), a copy of
  // every given edge with both node indices raised by n (its curve and
  // points, a default record), and the edge (j, n + j) over the points of
  // nodes j and n + j for every j < n; any other member maps every given
  // node point and edge point by this server's TransformPoint.
  void ApplyToEdges(std::vector<DefEdgeNode>& givenNodes, std::vector<DefEdge>& givenEdges);

  std::vector<DefEdgeNode> nodes;
  std::vector<DefEdge> edges;
  std::vector<std::unique_ptr<ModModification>> members;
  std::int32_t kind = 10;
};

class ModRefServer : public Mod {
 public:
  ModRefServer() = default;
  ModRefServer(const ModRefServer&) = delete;
  ModRefServer& operator=(const ModRefServer&) = delete;

  std::int32_t GetKind() const override { return kind; }
  std::vector<ModItem> Save() override;
  std::int32_t Load(const ModItemSpan& items, std::int32_t start) override;
  std::int32_t CopyTo(Mod* target, std::int32_t flag) override;
  std::unique_ptr<Mod> Clone(std::int32_t flag) override;

  // Appends a reference; the server owns it. A null member is not added.
  void AddMember(std::unique_ptr<ModReference> r) {
    if (r) members.push_back(std::move(r));
  }
  ModReference* GetMember(std::int32_t i) const;
  std::int32_t GetMemberCount() const { return static_cast<std::int32_t>(members.size()); }
  void RemoveMember(std::int32_t i);
  void RemoveAll() { members.clear(); }
  // Empties the server's own nodes and edges; the arguments are not used.
  void Discretize(std::vector<DefEdgeNode>& givenNodes, std::vector<DefEdge>& givenEdges, const ArcDivision* division);

  std::vector<DefEdgeNode> nodes;
  std::vector<DefEdge> edges;
  std::vector<std::unique_ptr<ModReference>> members;
  std::int32_t kind = 11;
};
