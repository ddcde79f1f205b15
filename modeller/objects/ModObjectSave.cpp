// The object's item format (see ModObject.h): Save writes the current
// version; Load reads every version and the old layout into locals and
// replaces the object's content only when the whole block was read.
#include "modeller/kernel/ModellerState.h"
#include "modeller/objects/ModObject.h"
#include "modeller/objects/ObjectItemFactory.h"

namespace {

// The version sits above the lowest bit, which Save fills with the composite flag and LoadBlock
// reads back as word & 1 and word / 2; for version 31 the word is 62, or 63 for a composite.
constexpr std::int32_t kVersionWordOfCurrent = 2 * kModCurrentFormatVersion;

// What a block holds, read before it replaces the object's content.
struct ObjectBlock {
  ArcDivision arcDivision;
  std::unique_ptr<ModObjectDef> definition;
  std::unique_ptr<ModServer> modifications;
  std::unique_ptr<ModRefServer> references;
  DefObjectDataset dataset;
  std::vector<DefEdge> edges;
  std::vector<DefEdgeNode> nodes;
  // Filled only for a composite object, which carries children in place of a definition.
  std::vector<std::unique_ptr<ModObject>> children;
  std::int16_t userShort = 0;
  std::int32_t userInt1 = 0, userInt2 = 0, userInt3 = 0, userInt4 = 0, userInt6 = 0;
  std::int32_t shapeKind = 0;
  std::int32_t mark = 0;
  DefInteriorDataset interior;
  // A null entry stands for a contour slot saved as absent, so slot positions survive a save and
  // load.
  std::vector<std::unique_ptr<ModContour>> contours;
  bool wrongServer = false;  // a server block held another kind of object
};

// Reads the two server blocks; a block of another class marks wrongServer.
void ReadServers(ModItemStream& s, ObjectBlock& b) {
  // On success each release hands the object to the typed pointer that now holds it; when the cast
  // fails, the untyped pointer still owns the object and deletes it on return.
  std::unique_ptr<Mod> m = ReadModItems(s, 0);
  if (s.Failed()) return;
  b.modifications = std::unique_ptr<ModServer>(dynamic_cast<ModServer*>(m.get()));
  if (!b.modifications) {
    b.wrongServer = true;
    return;
  }
  m.release();
  std::unique_ptr<Mod> r = ReadModItems(s, 0);
  if (s.Failed()) return;
  b.references = std::unique_ptr<ModRefServer>(dynamic_cast<ModRefServer*>(r.get()));
  if (!b.references) {
    b.wrongServer = true;
    return;
  }
  r.release();
}

void ReadDataset(ModItemStream& s, ObjectBlock& b) {
  s.ReadNested([&](const ModItemSpan& span, std::int32_t at) { return b.dataset.Load(span, at); }, true);
}

// n edges, then n nodes; old carries the counts as untagged values.
void ReadEdgesAndNodes(ModItemStream& s, ObjectBlock& b, bool old) {
  // Elements are read only when CheckCount accepts the count; an element that fails to load ends
  // the function, so after a bad edge no nodes are read.
  const auto readCount = [&](std::int32_t& n) {
    n = 0;
    if (old) {
      ModItem item;
      if (s.ReadItem(item)) n = item.IntValue();
    } else {
      s.ReadCount(n);
    }
    return s.CheckCount(n, 1);
  };
  std::int32_t n = 0;
  if (readCount(n)) {
    b.edges.resize(static_cast<std::size_t>(n));
    for (DefEdge& e : b.edges)
      if (!s.ReadNested([&](const ModItemSpan& span, std::int32_t at) { return e.Load(span, at); })) return;
  }
  if (readCount(n)) {
    b.nodes.resize(static_cast<std::size_t>(n));
    for (DefEdgeNode& node : b.nodes)
      if (!s.ReadNested([&](const ModItemSpan& span, std::int32_t at) { return node.Load(span, at); })) return;
  }
}

void ReadChildren(ModItemStream& s, ObjectBlock& b, std::int32_t n) { b.children = ReadMembersOf<ModObject>(s, n); }

// Yields 0 when no item can be read, so a missing old arc-division value becomes 0.
std::int16_t OldShort(ModItemStream& s) {
  ModItem item;
  return s.ReadItem(item) ? item.ShortValue() : 0;
}

}  // namespace

// The write order here is the order LoadBlock reads for the current version, so a field added here
// must be read there at the same place behind a version test; a composite object writes no
// definition, and its children come after the edge nodes.
std::vector<ModItem> ModObject::Save() {
  const bool composite = IsComposite();
  ModItemStream s;
  s.Begin(1);
  s.WriteInt(kind);
  s.WriteShort(static_cast<std::int16_t>(kVersionWordOfCurrent + (composite ? 1 : 0)));
  s.WriteInt(static_cast<std::int32_t>(arcDivision.mode));
  s.WriteInt(static_cast<std::int32_t>(arcDivision.count));
  s.WriteInt(static_cast<std::int32_t>(arcDivision.fine));
  s.WriteDouble(arcDivision.step);
  if (!composite) s.AppendItems(definition->Save());
  s.AppendItems(modifications.Save());
  s.AppendItems(references.Save());
  s.AppendItems(dataset.Save());
  s.WriteCount(static_cast<std::int32_t>(edges.size()));
  for (const DefEdge& e : edges) s.AppendItems(e.Save());
  s.WriteCount(static_cast<std::int32_t>(nodes.size()));
  for (const DefEdgeNode& n : nodes) s.AppendItems(n.Save());
  if (composite) {
    s.WriteCount(GetChildCount());
    for (const auto& c : children) s.AppendItems(c->Save());
  }
  s.WriteShort(userShort);
  s.WriteInt(userInt1);
  s.WriteInt(userInt2);
  s.WriteInt(shapeKind);
  s.AppendItems(interior.Save());
  s.WriteIntAsShort(mark);
  s.WriteIntAsShort(userInt4);
  s.WriteIntAsShort(userInt3);
  s.WriteIntAsShort(userInt6);
  s.WriteCount(static_cast<std::int32_t>(contours.size()));
  for (const auto& c : contours) {
    // A 1 or 0 presence word comes before each slot, so a null contour takes one item and is read
    // back as a null slot.
    s.WriteInt(c ? 1 : 0);
    if (c) s.AppendItems(c->Save());
  }
  return s.ToArray();
}

std::int32_t ModObject::Load(const ModItemSpan& items, std::int32_t start) {
  // The scope sets the format version to 0. An old-layout block never calls SetModFormatVersion,
  // so the nested ModServer::Load, which reads edge records only from version 1, reads none for
  // it.
  const ModFormatVersionScope version(0);
  return LoadBlock(items, start);
}

std::int32_t ModObject::LoadBlock(const ModItemSpan& items, std::int32_t start) {
  ModItemStream s(items, start);
  s.SetPosition(0);
  // With fewer than three items there is no kind and version word, so -1 is returned before
  // items[start + 1] and items[start + 2] are read.
  if (s.Failed() || s.Remaining() < 3) return -1;
  const ModItem& second = items.items[start + 1];
  // A short-tagged second item marks the old layout, where that short is the composite flag; the
  // current layout has its version word one place later.
  const bool old = second.Is(ModItemTag::Short);
  bool composite = false;
  std::int32_t version = 0;
  if (old) {
    composite = second.ShortValue() != 0;
  } else {
    const std::int16_t word = items.items[start + 2].ShortValue();
    composite = (word & 1) != 0;
    version = word / 2;
    // The version is set before the nested loads below so that servers and members read this
    // version's fields; a word from a newer format is then refused with -1.
    SetModFormatVersion(version);
    if (version > kModCurrentFormatVersion) return -1;
  }

  ObjectBlock b;
  // The copies start from the object's current values, so a block too old to carry an interior
  // keeps the object's interior, and the dataset load runs on top of the present dataset.
  b.dataset = dataset;
  b.interior = interior;
  if (old) {
    s.SetPosition(2);
    std::int32_t childCount = 0;
    if (composite) {
      ModItem item;
      if (s.ReadItem(item)) childCount = item.IntValue();
    }
    b.arcDivision.mode = OldShort(s);
    b.arcDivision.count = OldShort(s);
    if (composite) {
      ReadChildren(s, b, childCount);
    } else {
      b.definition = ReadObjectDefItems(s);
    }
    ReadServers(s, b);
    // A server of the wrong class returns 0 rather than -1; either way the object keeps its
    // content.
    if (b.wrongServer) return 0;
    if (composite) {
      ModItem item;
      if (s.ReadItem(item)) s.Skip(item.IntValue(), true);  // an obsolete block
    }
    ReadDataset(s, b);
    ReadEdgesAndNodes(s, b, true);
  } else {
    s.SetPosition(3);
    s.ReadShort(b.arcDivision.mode);
    s.ReadShort(b.arcDivision.count);
    // Each version test below names the version that added the field; older blocks leave the
    // ObjectBlock default of 0, or the current value for the interior.
    if (version >= 29) {
      s.ReadShort(b.arcDivision.fine);
      s.ReadDouble(b.arcDivision.step);
    }
    if (!composite) b.definition = ReadObjectDefItems(s);
    ReadServers(s, b);
    if (b.wrongServer) return 0;
    ReadDataset(s, b);
    ReadEdgesAndNodes(s, b, false);
    if (composite) {
      std::int32_t n = 0;
      s.ReadCount(n);
      ReadChildren(s, b, n);
    }
    if (version >= 7) s.ReadShort(b.userShort);
    if (version >= 8) s.ReadIntAsShort(b.userInt1);
    if (version >= 20) s.ReadIntAsShort(b.userInt2);
    if (version >= 14) s.ReadIntAsShort(b.shapeKind);
    if (version >= 15) {
      s.ReadNested([&](const ModItemSpan& span, std::int32_t at) { return b.interior.Load(span, at); });
      s.ReadIntAsShort(b.mark);
    }
    if (version >= 18) s.ReadIntAsShort(b.userInt4);
    if (version >= 23) s.ReadIntAsShort(b.userInt3);
    if (version >= 31) s.ReadIntAsShort(b.userInt6);
    if (version >= 12) {
      std::int32_t k = 0;
      s.ReadCount(k);
      if (s.CheckCount(k, 1)) {
        // A contour whose nested load fails is dropped and ends the loop.
        for (std::int32_t i = 0; i < k && !s.Failed(); ++i) {
          std::int32_t present = 0;
          s.ReadIntAsShort(present);
          if (!present) {
            b.contours.push_back(nullptr);
            continue;
          }
          auto c = std::make_unique<ModContour>();
          if (!s.ReadNested([&](const ModItemSpan& span, std::int32_t at) { return c->Load(span, at); })) break;
          b.contours.push_back(std::move(c));
        }
      }
    }
  }
  // Nothing in the object has changed up to here, so a failed stream, or a plain object with no
  // definition, returns -1 with the old content intact.
  if (s.Failed() || (!composite && !b.definition)) return -1;

  // The whole block was read: it replaces the object's content.
  arcDivision = b.arcDivision;
  // Both servers are non-null here: a failed server read fails the stream, which is caught above,
  // and a wrong class has already returned 0. CopyTo appends members and replaces edges, so the
  // servers are emptied first.
  children.clear();
  definition = std::move(b.definition);
  for (auto& c : b.children) children.push_back(std::move(c));
  modifications.RemoveAll();
  modifications.nodes.clear();
  modifications.edges.clear();
  b.modifications->CopyTo(&modifications, 0);
  references.RemoveAll();
  references.nodes.clear();
  references.edges.clear();
  b.references->CopyTo(&references, 0);
  dataset = b.dataset;
  edges = std::move(b.edges);
  nodes = std::move(b.nodes);
  userShort = b.userShort;
  userInt1 = b.userInt1;
  userInt2 = b.userInt2;
  userInt3 = b.userInt3;
  userInt4 = b.userInt4;
  userInt6 = b.userInt6;
  shapeKind = b.shapeKind;
  mark = b.mark;
  interior = b.interior;
  contours = std::move(b.contours);
  // The translation flags and the cached coordinate system are reset together with the content
  // they belonged to.
  trackTranslation = 0;
  hasTranslation = 0;
  lcsCache.reset();
  return s.GetPosition();
}
