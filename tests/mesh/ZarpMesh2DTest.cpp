/*
 * Tests of the mesh object as a host would use it: defaults and empty-mesh answers, setters,
 * refused null outputs, a hand-built mesh read back, list cursors, clearing, nearest-node ties,
 * refused inconsistent meshes, model linking with its reference counts, failed meshing and
 * late-bound calls. The fixture makes a fresh mesh for each test, and its teardown expects the
 * final Release to return 0. So every reference a test takes by QueryInterface or linking must be
 * released before it ends. The helpers build a square model, a foreign IUnknown, a reference-count
 * probe and calls by name through IDispatch.
 */
#include "mesh/ZarpMesh2D.h"

#include <gtest/gtest.h>

#include <vector>

#include "MeshTestSupport.h"
#include "mesh/engines/MeshPipelineState.h"
#include "model/ZarpModel2D.h"
#include "platform/Bstr.h"

namespace {

// Each test gets its own mesh; TearDown fails the test if any extra reference is still held when
// it ends.
class MeshObjectTest : public ::testing::Test {
 protected:
  void SetUp() override { m_ = NewMesh(); }
  void TearDown() override { EXPECT_EQ(Face(m_)->Release(), 0u); }
  ZarpMesh2D* m_ = nullptr;
};

// A model of this module, as the mesh sees it, with one outer contour.
ZarpModel2D* NewSquareModel() {
  // The caller owns the one reference taken here, which is why the linking test first expects a
  // count of 1.
  auto* model = new ZarpModel2D();
  model->AddRef();
  VARIANT_BOOL ok;
  LONG id;
  // The contour is a 2 by 2 square given counter-clockwise by Begin, four points and End; the ok
  // and id outputs are ignored.
  model->BeginContour(&ok);
  const double pts[4][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  for (const auto& p : pts) model->AddContourPoint(p[0], p[1], &id);
  model->EndContour(&id);
  return model;
}

// An object that is not a model of this module: only its IUnknown slots are
// ever called, as through any interface pointer a host might pass.
struct ForeignObject : IUnknown {
  // The count starts at 1 for the stack-owned object; Release never deletes it, so a wrong extra
  // call shows only as a changed count.
  ULONG refs = 1;
  // Every interface request is refused, so any probe for a model interface on this object fails.
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
};

// The reference count of a COM object, read by a balanced AddRef/Release.
ULONG RefCount(IUnknown* p) {
  // AddRef then Release leaves the count unchanged, and Release returns the count after it: with
  // one reference, AddRef gives 2 and Release returns 1.
  p->AddRef();
  return p->Release();
}

// Defaults: element type 1, element size and boundary spacing 1.0, node mesh sizes on. With no
// nodes, FindNearestNode gives -1 and UpdateMeshAttributes gives S_FALSE.
TEST_F(MeshObjectTest, NewObjectReportsDefaultsAndAnEmptyMesh) {
  LONG n = 9;
  EXPECT_EQ(m_->GetNodeCount(&n), S_OK);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(m_->GetElementCount(&n), S_OK);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(m_->get_ElementType(&n), S_OK);
  EXPECT_EQ(n, 1);
  double v = 0;
  EXPECT_EQ(m_->get_ElementSize(&v), S_OK);
  EXPECT_EQ(v, 1.0);
  EXPECT_EQ(m_->get_BoundarySpacing(&v), S_OK);
  EXPECT_EQ(v, 1.0);
  VARIANT_BOOL on = 0;
  EXPECT_EQ(m_->get_UseNodeMeshSizes(&on), S_OK);
  EXPECT_EQ(on, 1) << "reported as 1, not -1";
  EXPECT_EQ(m_->GetContourElementListCount(&n), S_OK);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(m_->GetEdgeNodeListCount(&n), S_OK);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(m_->FindNearestNode(0, 0), -1);
  EXPECT_EQ(m_->UpdateMeshAttributes(), S_FALSE);
  EXPECT_EQ(m_->Model(), nullptr);
}

// Out-of-range getters on an empty mesh return S_FALSE. Node and element outputs are left
// untouched, list outputs are set to 0, cursors set ok false but keep id, and GetNodeSupport
// returns S_OK with found false.
TEST_F(MeshObjectTest, EmptyMeshAnswersEveryGetterAsItsTableSays) {
  double x = 7, y = 8;
  EXPECT_EQ(m_->GetNode(0, &x, &y), S_FALSE);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 8);
  LONG q = 5, a = 5, b = 5, c = 5, d = 5;
  EXPECT_EQ(m_->GetElement(0, &q, &a, &b, &c, &d), S_FALSE);
  EXPECT_EQ(q + a + b + c + d, 25) << "outputs untouched";

  LONG n = 9;
  EXPECT_EQ(m_->GetContourElementCount(2, &n), S_FALSE);
  EXPECT_EQ(n, 0);
  n = 9;
  EXPECT_EQ(m_->GetContourElement(2, 0, &n), S_FALSE);
  EXPECT_EQ(n, 0);
  n = 9;
  EXPECT_EQ(m_->GetEdgeNodeCount(1, &n), S_FALSE);
  EXPECT_EQ(n, 0);
  n = 9;
  EXPECT_EQ(m_->GetEdgeNode(1, 0, &n), S_FALSE);
  EXPECT_EQ(n, 0);

  LONG id = 77;
  VARIANT_BOOL ok = 3;
  EXPECT_EQ(m_->NextContourElementList(&id, &ok), S_FALSE);
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(id, 77);
  ok = 3;
  EXPECT_EQ(m_->NextEdgeNodeList(&id, &ok), S_FALSE);
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(id, 77);

  VARIANT_BOOL f[6] = {3, 3, 3, 3, 3, 3};
  VARIANT_BOOL found = 3;
  EXPECT_EQ(m_->GetNodeSupport(0, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &found), S_OK);
  EXPECT_EQ(found, VARIANT_FALSE);
  for (VARIANT_BOOL flag : f) EXPECT_EQ(flag, 3);

  LONG meshNode = 5;
  EXPECT_EQ(m_->GetMeshNodeOfModelNode(1, &meshNode), S_OK);
  EXPECT_EQ(meshNode, -1) << "no model";
}

// Boundary spacing is stored as its absolute value (-2.5 reads back 2.5), while element size and
// type keep negatives; any nonzero flag reads back as 1.
TEST_F(MeshObjectTest, SettersStoreWhatTheyAreGiven) {
  double v = 0;
  m_->put_BoundarySpacing(-2.5);
  m_->get_BoundarySpacing(&v);
  EXPECT_EQ(v, 2.5);
  m_->put_ElementSize(-3.0);
  m_->get_ElementSize(&v);
  EXPECT_EQ(v, -3.0);
  LONG t = 0;
  m_->put_ElementType(-7);
  m_->get_ElementType(&t);
  EXPECT_EQ(t, -7);
  VARIANT_BOOL on = 9;
  m_->put_UseNodeMeshSizes(0);
  m_->get_UseNodeMeshSizes(&on);
  EXPECT_EQ(on, 0);
  m_->put_UseNodeMeshSizes(5);
  m_->get_UseNodeMeshSizes(&on);
  EXPECT_EQ(on, 1);
}

// Each null output gives E_POINTER, and the other outputs, preset to 7, stay 7, so the check comes
// before any write.
TEST_F(MeshObjectTest, NullOutPointersAreRefusedWithoutWriting) {
  double x = 7;
  LONG n = 7;
  VARIANT_BOOL f = 7;
  EXPECT_EQ(m_->Serialize(nullptr), E_POINTER);
  EXPECT_EQ(m_->GenerateMesh(nullptr), E_POINTER);
  EXPECT_EQ(m_->GetNodeCount(nullptr), E_POINTER);
  EXPECT_EQ(m_->GetNode(0, &x, nullptr), E_POINTER);
  EXPECT_EQ(m_->GetElement(0, &n, &n, &n, &n, nullptr), E_POINTER);
  EXPECT_EQ(m_->NextEdgeNodeList(&n, nullptr), E_POINTER);
  EXPECT_EQ(m_->GetNodeSupport(0, &f, &f, &f, &f, &f, nullptr, &f), E_POINTER);
  EXPECT_EQ(m_->GetMeshNodeOfModelNode(1, nullptr), E_POINTER);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(n, 7);
  EXPECT_EQ(f, 7);
}

// The first element output is 1 for the four-node element and 0 for the three-node one; index 5 is
// one past the five nodes.
TEST_F(MeshObjectTest, HandBuiltMeshReadsBackThroughTheInterface) {
  ASSERT_TRUE(m_->ReplaceMesh(HandMesh()).ok());

  LONG n = 0;
  m_->GetNodeCount(&n);
  EXPECT_EQ(n, 5);
  double x = 0, y = 0;
  EXPECT_EQ(m_->GetNode(4, &x, &y), S_OK);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 1);
  EXPECT_EQ(m_->GetNode(5, &x, &y), S_FALSE);
  EXPECT_EQ(m_->GetNode(-1, &x, &y), S_FALSE);

  LONG q = 9, a = 9, b = 9, c = 9, d = 9;
  EXPECT_EQ(m_->GetElement(0, &q, &a, &b, &c, &d), S_OK);
  EXPECT_EQ((std::vector<LONG>{q, a, b, c, d}), (std::vector<LONG>{1, 0, 1, 2, 3}));
  d = 42;
  EXPECT_EQ(m_->GetElement(1, &q, &a, &b, &c, &d), S_OK);
  EXPECT_EQ((std::vector<LONG>{q, a, b, c}), (std::vector<LONG>{0, 1, 4, 2}));
  EXPECT_EQ(d, 42) << "a triangle leaves the fourth output as it was";
  EXPECT_EQ(m_->GetElement(2, &q, &a, &b, &c, &d), S_FALSE);

  // Edge lists: a position equal to the length is out of range.
  EXPECT_EQ(m_->GetEdgeNodeCount(4, &n), S_OK);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(m_->GetEdgeNode(4, 0, &n), S_OK);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(m_->GetEdgeNode(4, 2, &n), S_FALSE);
  EXPECT_EQ(n, 0);
  // List 9 exists but holds no nodes, so the count call succeeds with 0.
  EXPECT_EQ(m_->GetEdgeNodeCount(9, &n), S_OK) << "an emptied list still exists";
  EXPECT_EQ(n, 0);

  EXPECT_EQ(m_->GetContourElementCount(2, &n), S_OK);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(m_->GetContourElement(2, 0, &n), S_OK);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(m_->GetContourElement(2, 1, &n), S_FALSE);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(m_->GetContourElement(2, -1, &n), S_FALSE);

  VARIANT_BOOL f[6] = {3, 3, 3, 3, 3, 3};
  VARIANT_BOOL found = 3;
  // VARIANT_TRUE is -1, so node 3's six flags read back as true, true, false, false, false, true.
  EXPECT_EQ(m_->GetNodeSupport(3, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &found), S_OK);
  EXPECT_EQ(found, VARIANT_TRUE);
  EXPECT_EQ((std::vector<VARIANT_BOOL>(f, f + 6)), (std::vector<VARIANT_BOOL>{-1, -1, 0, 0, 0, -1}));
}

// The edge cursor visits ids in ascending order 1, 4, 9 and keeps returning S_FALSE at the end.
// Replacing the mesh restarts both cursors, and ResetContourElementLists restarts the contour
// cursor.
TEST_F(MeshObjectTest, CursorsWalkTheirMapsAndRestartWhenTheMapIsReplaced) {
  ASSERT_TRUE(m_->ReplaceMesh(HandMesh()).ok());
  std::vector<LONG> edges;
  LONG id = 0;
  VARIANT_BOOL ok = 0;
  while (m_->NextEdgeNodeList(&id, &ok) == S_OK) {
    EXPECT_EQ(ok, VARIANT_TRUE);
    edges.push_back(id);
  }
  EXPECT_EQ(edges, (std::vector<LONG>{1, 4, 9}));
  EXPECT_EQ(m_->NextEdgeNodeList(&id, &ok), S_FALSE) << "stays at the end until reset";

  ASSERT_EQ(m_->NextContourElementList(&id, &ok), S_OK);
  EXPECT_EQ(id, 2);

  // A replaced mesh (as a meshing or an archive load) restarts both walks.
  ASSERT_TRUE(m_->ReplaceMesh(HandMesh()).ok());
  ASSERT_EQ(m_->NextEdgeNodeList(&id, &ok), S_OK);
  EXPECT_EQ(id, 1);
  ASSERT_EQ(m_->NextContourElementList(&id, &ok), S_OK);
  EXPECT_EQ(id, 2);
  m_->ResetContourElementLists();
  ASSERT_EQ(m_->NextContourElementList(&id, &ok), S_OK);
  EXPECT_EQ(id, 2);
}

// The edge cursor is advanced once here so the test can show that Clear moves it back to the
// start.
TEST_F(MeshObjectTest, ClearDropsOnlyElementsNodesAndCount) {
  ASSERT_TRUE(m_->ReplaceMesh(HandMesh()).ok());
  LONG id = 0;
  VARIANT_BOOL ok = 0;
  m_->NextEdgeNodeList(&id, &ok);
  EXPECT_EQ(m_->Clear(), S_OK);

  const MeshData& d = m_->Mesh();
  const MeshData hand = HandMesh();
  EXPECT_EQ(d.elementCount, 0);
  EXPECT_TRUE(d.elements.empty());
  EXPECT_TRUE(d.nodeX.empty());
  EXPECT_TRUE(d.nodeY.empty());
  EXPECT_EQ(d.edgeNodeLists, hand.edgeNodeLists);
  EXPECT_EQ(d.contourElementLists, hand.contourElementLists);
  EXPECT_EQ(d.nodeSupports, hand.nodeSupports);
  EXPECT_EQ(d.nodeDirections, hand.nodeDirections);
  EXPECT_EQ(d.loadRecords, hand.loadRecords);
  EXPECT_EQ(d.elementSize, hand.elementSize);
  ASSERT_EQ(m_->NextEdgeNodeList(&id, &ok), S_OK);
  EXPECT_EQ(id, 1) << "the cursor is back at the start";
  // Lists, supports, directions, loads and element size stay as they were, yet the record still
  // passes CheckMeshData. With no nodes, UpdateMeshAttributes then gives S_FALSE.
  EXPECT_TRUE(CheckMeshData(d).ok()) << "a cleared mesh keeps a consistent record";
  EXPECT_EQ(m_->UpdateMeshAttributes(), S_FALSE);
}

// Ties go to the lowest index: (1, 0) is 1 from nodes 0 and 1 and yields 0.
TEST_F(MeshObjectTest, NearestNodeTakesTheFirstOnTies) {
  MeshData d = HandMesh();
  ASSERT_TRUE(m_->ReplaceMesh(d).ok());
  EXPECT_EQ(m_->FindNearestNode(2.9, 1.2), 4);
  EXPECT_EQ(m_->FindNearestNode(1.0, 0.0), 0) << "equidistant from nodes 0 and 1";
  EXPECT_EQ(m_->FindNearestNode(1.0, 1.0), 0) << "equidistant from four nodes";
}

TEST_F(MeshObjectTest, InconsistentHandBuiltMeshIsRefused) {
  MeshData bad = HandMesh();
  // With five nodes (0 to 4), node 5 is out of range; the error names element 1 and value 5, and
  // the mesh stays default.
  bad.elements[1][2] = 5;
  const MeshDataError e = m_->ReplaceMesh(bad);
  EXPECT_EQ(e.fault, MeshDataFault::ElementNode);
  EXPECT_EQ(e.item, 1);
  EXPECT_EQ(e.value, 5);
  EXPECT_EQ(m_->Mesh(), MeshData()) << "unchanged";
}

// SetModel takes one reference and linking the same model again adds none. A foreign object is
// refused with the link and its count unchanged, a null link drops the reference, and so does
// destroying the mesh.
TEST_F(MeshObjectTest, SetModelLinksOnlyAModelOfThisModule) {
  ZarpModel2D* model = NewSquareModel();
  EXPECT_EQ(RefCount(model), 1u);
  EXPECT_EQ(m_->SetModel(model), S_OK);
  EXPECT_EQ(m_->Model(), model);
  EXPECT_EQ(RefCount(model), 2u) << "the mesh holds one reference";
  EXPECT_EQ(m_->SetModel(model), S_OK);
  EXPECT_EQ(RefCount(model), 2u) << "linking again keeps one reference";

  ForeignObject foreign;
  // An IUnknown-only object is passed as a model pointer; only its IUnknown slots may be called,
  // and its count must stay 1.
  EXPECT_EQ(m_->SetModel(reinterpret_cast<IZarpModel2D*>(&foreign)), S_FALSE);
  EXPECT_EQ(m_->Model(), model) << "a refused object leaves the link as it was";
  EXPECT_EQ(foreign.refs, 1u);

  // The lookup reads meshIndex straight from the linked model, so the 6 set here comes back; an
  // unknown id gives -1 with S_OK.
  model->m_nodes.begin()->second.meshIndex = 6;
  LONG meshNode = 0;
  EXPECT_EQ(m_->GetMeshNodeOfModelNode(model->m_nodes.begin()->first, &meshNode), S_OK);
  EXPECT_EQ(meshNode, 6);
  EXPECT_EQ(m_->GetMeshNodeOfModelNode(999, &meshNode), S_OK);
  EXPECT_EQ(meshNode, -1);

  EXPECT_EQ(m_->SetModel(nullptr), S_OK);
  EXPECT_EQ(m_->Model(), nullptr);
  EXPECT_EQ(RefCount(model), 1u);

  // The destructor releases a linked model.
  ZarpMesh2D* other = NewMesh();
  other->SetModel(model);
  EXPECT_EQ(RefCount(model), 2u);
  // Releasing the second mesh's last reference destroys it, which must drop its hold on the model.
  Face(other)->Release();
  EXPECT_EQ(RefCount(model), 1u);
  model->Release();
}

TEST_F(MeshObjectTest, GenerateMeshFailsWithoutAMeshableModel) {
  // The note logged here must be gone after GenerateMesh.
  GetMeshLog()->Add(0, nullptr, MESH_LOG_NOTE);
  VARIANT_BOOL ok = 5;
  EXPECT_EQ(m_->GenerateMesh(&ok), S_FALSE);
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(GetMeshLog()->Count(), 0) << "each meshing starts with an empty log";

  auto* empty = new ZarpModel2D();
  empty->AddRef();
  ASSERT_EQ(m_->SetModel(empty), S_OK);
  // A mesh is installed first so the test can show that failed meshing on a model without contours
  // leaves it unchanged.
  ASSERT_TRUE(m_->ReplaceMesh(HandMesh()).ok());
  ok = 5;
  EXPECT_EQ(m_->GenerateMesh(&ok), S_FALSE);
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(m_->Mesh(), HandMesh()) << "a model without contours changes nothing";
  m_->SetModel(nullptr);
  empty->Release();
}

// Late-bound call by name through the object's IDispatch; args in natural order.
HRESULT Call(IDispatch* d, const char16_t* name, std::vector<VARIANT> args, WORD flags = DISPATCH_METHOD) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  DISPID id = DISPID_UNKNOWN;
  const HRESULT hr = d->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPID put = DISPID_PROPERTYPUT;
  const bool isPut = flags == DISPATCH_PROPERTYPUT;
  DISPPARAMS p{reversed.data(), isPut ? &put : nullptr, static_cast<UINT>(reversed.size()), isPut ? 1u : 0u};
  return d->Invoke(id, GUID_NULL, LOCALE_USER_DEFAULT, flags, &p, nullptr, nullptr, nullptr);
}

// A by-reference variant lets the invoked method write its output into target, which the caller
// owns.
VARIANT Ref(VARIANT* target) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_VARIANT | VT_BYREF;
  x.pvarVal = target;
  return x;
}

TEST_F(MeshObjectTest, LateBoundCallsReachTheSameMethods) {
  void* p = nullptr;
  ASSERT_EQ(Face(m_)->QueryInterface(IID_IDispatch, &p), S_OK);
  auto* d = static_cast<IDispatch*>(p);

  VARIANT size;
  VariantInit(&size);
  size.vt = VT_R8;
  size.dblVal = 0.75;
  EXPECT_EQ(Call(d, u"ElementSize", {size}, DISPATCH_PROPERTYPUT), S_OK);
  double v = 0;
  m_->get_ElementSize(&v);
  EXPECT_EQ(v, 0.75);

  ASSERT_TRUE(m_->ReplaceMesh(HandMesh()).ok());
  VARIANT n, x, y;
  VariantInit(&n);
  VariantInit(&x);
  VariantInit(&y);
  EXPECT_EQ(Call(d, u"GetNodeCount", {Ref(&n)}), S_OK);
  // The output is converted in place to VT_I4 before reading, so the check does not depend on
  // which numeric type the call stored.
  VariantChangeType(&n, &n, 0, VT_I4);
  EXPECT_EQ(n.lVal, 5);
  VARIANT index;
  VariantInit(&index);
  index.vt = VT_I4;
  index.lVal = 2;
  EXPECT_EQ(Call(d, u"GetNode", {index, Ref(&x), Ref(&y)}), S_OK);
  VariantChangeType(&x, &x, 0, VT_R8);
  EXPECT_EQ(x.dblVal, 2.0);

  // A model passed late-bound is recognised as well.
  ZarpModel2D* model = NewSquareModel();
  VARIANT m;
  VariantInit(&m);
  m.vt = VT_DISPATCH;
  // The model goes in as a VT_DISPATCH without an extra reference; the test releases its own
  // reference at the end.
  m.pdispVal = model;
  EXPECT_EQ(Call(d, u"SetModel", {m}), S_OK);
  EXPECT_EQ(m_->Model(), model);
  m_->SetModel(nullptr);
  model->Release();
  d->Release();
}

// The private identifier returns the object itself and adds a reference, released below so the
// teardown count holds.
TEST_F(MeshObjectTest, PrivateIdentifierAnswersTheObject) {
  void* p = nullptr;
  ASSERT_EQ(Face(m_)->QueryInterface(IID_ZarpMesh2DObject, &p), S_OK);
  EXPECT_EQ(static_cast<ZarpMesh2D*>(p), m_);
  Face(m_)->Release();
}

}  // namespace
