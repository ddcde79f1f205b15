// The contour's save format.
//
//   #   item                                         tag
//   1   kind                                         8
//   2   the system's Save items, nested whole
//   3   input node count                             8
//   4   per input node: position, DefNodeDataset     9, 3 x 3
//   5   node count                                   8
//   6   per node: position                           9
//   7   element count                                8
//   8   per element: node count k, k node indices    8 each
//       (0-based indices into the nodes)
//   9   1 when child1 is set, else 0                 3
//  10   child1's Save items                          (when set)
//  11   1 when child2 is set, else 0                 3
//  12   child2's Save items                          (when set)
//  13   corner count c (0, 3 or 4)                   3
//  14   c corner indices                             3 (8 beyond 16 bits)
// Segments, node datasets of nodes, auxiliary node fields, stored counts,
// the prepare mode and the search caches are not saved.
#include "modeller/kernel/ModContour.h"
#include "modeller/kernel/ModItemFactory.h"
#include "modeller/kernel/ModellerState.h"

std::vector<ModItem> ModContour::Save() {
  if (!lcs) return {};
  ModItemStream s;
  s.Begin(0);
  s.WriteInt(kind);
  s.AppendItems(lcs->Save());
  s.WriteCount(static_cast<std::int32_t>(inputNodes.size()));
  for (const ModContourNode& n : inputNodes) {
    s.WritePoint(n.position);
    s.AppendItems(n.dataset.Save());
  }
  s.WriteCount(static_cast<std::int32_t>(nodes.size()));
  for (const ModContourNode& n : nodes) s.WritePoint(n.position);
  s.WriteCount(static_cast<std::int32_t>(elements.size()));
  for (const ModContourElem& e : elements) {
    s.WriteCount(static_cast<std::int32_t>(e.nodeIndices.size()));
    for (const std::int32_t k : e.nodeIndices) s.WriteCount(k);
  }
  s.WriteShort(child1 ? 1 : 0);
  if (child1) s.AppendItems(child1->Save());
  s.WriteShort(child2 ? 1 : 0);
  if (child2) s.AppendItems(child2->Save());
  const std::int16_t c = GetCornerCount();
  s.WriteShort(c);
  // Whole: an index cut to 16 bits would name another node, or none.
  for (int k = 0; k < c; ++k) s.WriteShortOrInt(corners[static_cast<std::size_t>(k)]);
  return s.ToArray();
}

std::int32_t ModContour::Load(const ModItemSpan& items, std::int32_t start) {
  const std::int32_t version = GetModFormatVersion();
  ModItemStream s(items, start);
  s.SetPosition(0);
  std::int32_t k = kind;
  s.ReadInt(k);

  // The local system, built by its kind. Another kind of object in its place
  // is read past and the contour takes a default system; items that no class
  // accepts refuse the contour (its next field cannot be found).
  std::unique_ptr<ModLCS> system;
  s.ReadNested([&](const ModItemSpan& span, std::int32_t at) {
    std::int32_t consumed = -1;
    std::unique_ptr<Mod> read = CreateModFromItems(span, &consumed, at);
    if (auto* l = dynamic_cast<ModLCS*>(read.get())) {
      read.release();
      system.reset(l);
    }
    return read || system ? consumed : -1;
  }, true);
  if (!system) system = std::make_unique<ModLCS>();

  std::int32_t n = 0;
  s.ReadCount(n);
  std::vector<ModContourNode> newInput;
  if (s.CheckCount(n, 1)) {
    newInput.resize(static_cast<std::size_t>(n));
    for (ModContourNode& node : newInput) {
      s.ReadPoint(node.position);
      if (!s.ReadNested([&](const ModItemSpan& span, std::int32_t at) { return node.dataset.Load(span, at); }))
        break;
    }
  }

  n = 0;
  s.ReadCount(n);
  std::vector<ModContourNode> newNodes;
  if (s.CheckCount(n, 1)) {
    newNodes.resize(static_cast<std::size_t>(n));
    for (ModContourNode& node : newNodes) s.ReadPoint(node.position);
  }

  n = 0;
  s.ReadCount(n);
  std::vector<ModContourElem> newElements;
  if (s.CheckCount(n, 1)) {
    newElements.resize(static_cast<std::size_t>(n));
    for (ModContourElem& e : newElements) {
      std::int32_t m = 0;
      s.ReadCount(m);
      if (!s.CheckCount(m, 1)) break;
      e.nodeIndices.resize(static_cast<std::size_t>(m));
      for (std::int32_t& ix : e.nodeIndices) s.ReadCount(ix);
    }
  }
  // Every element index must name one of the nodes read with it.
  const auto nodeCount = static_cast<std::int64_t>(newNodes.size());
  for (const ModContourElem& e : newElements)
    for (const std::int32_t ix : e.nodeIndices)
      if (ix < 0 || ix >= nodeCount) s.Fail();

  // Children: each read contour is kept.
  const auto readChild = [&](std::unique_ptr<ModContour>& child) {
    std::int16_t flag = 0;
    s.ReadShort(flag);
    if (flag == 0 || s.Failed()) return;
    child = std::make_unique<ModContour>();
    s.ReadNested([&](const ModItemSpan& span, std::int32_t at) { return child->Load(span, at); });
  };
  std::unique_ptr<ModContour> newChild1, newChild2;
  if (version >= 9) readChild(newChild1);
  if (version >= 21) readChild(newChild2);

  std::array<std::int32_t, 4> newCorners{-1, -1, -1, -1};
  if (version >= 22) {
    std::int16_t c = 0;
    s.ReadShort(c);
    if (s.CheckCount(c, 1)) {
      for (std::int32_t i = 0; i < c; ++i) {
        std::int32_t v = -1;
        s.ReadIntAsShort(v);
        if (i < 4) newCorners[static_cast<std::size_t>(i)] = v;
      }
    }
  }
  if (s.Failed()) return -1;

  kind = k;
  lcs = std::move(system);
  inputNodes.insert(inputNodes.end(), newInput.begin(), newInput.end());
  nodes.insert(nodes.end(), newNodes.begin(), newNodes.end());
  elements.insert(elements.end(), newElements.begin(), newElements.end());
  child1 = std::move(newChild1);
  child2 = std::move(newChild2);
  corners = newCorners;
  prepareMode = 0;
  storedNodeCount = GetNodeCount();
  storedInputNodeCount = GetInputNodeCount();
  storedElementCount = GetElementCount();
  storedSegmentCount = GetSegmentCount();
  // The loaded nodes are not in the search caches: rebuild on demand.
  DiscardSearchCaches();
  return s.GetPosition();
}
