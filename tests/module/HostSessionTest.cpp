// The model, the mesh and the analysis driven together through
// libvaskerin.so, as a host does: edits after meshing and after analysing,
// and the objects released in every order.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "model/ZarpInterfaces.h"
#include "platform/Archive.h"
#include "platform/Variant.h"
#include "tests/module/HostObjects.h"
#include "tests/module/LoadedModuleTest.h"

namespace {

using namespace hosttest;
using HostSessionTest = LoadedModuleTest;

TEST_F(HostSessionTest, EditsAfterMeshingAndAnalysingKeepTheObjectsInStep) {
  Objects o = CreateObjects();
  ASSERT_NO_FATAL_FAILURE(BuildMeshedBar(o, 0, true));
  ASSERT_EQ(Calculate(o.fem), 0);
  EXPECT_NEAR(Displacement(o.fem, "pull", 4, 0.5, 0), 4 / kE, 1e-9);
  EXPECT_NEAR(Displacement(o.fem, "pull", 2, 1, 1), -kNu / kE, 1e-9);

  // Support and load edits reach the mesh: the next analysis follows them.
  VARIANT_BOOL ok = VARIANT_FALSE;
  LONG id = -1;
  ASSERT_EQ(o.model->ModifyEdgeLoad(1, 2, Text("pull"), -1, 0, 1, 2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, &ok), S_OK);
  ASSERT_EQ(Calculate(o.fem), 0);
  EXPECT_NEAR(Displacement(o.fem, "pull", 4, 0.5, 0), 8 / kE, 1e-9);
  ASSERT_EQ(o.model->SetEdgeSupport(2, -1, -1, 0, 0, 0, 0, 0, &ok), S_OK);  // the loaded end held too
  ASSERT_EQ(Calculate(o.fem), 0);
  EXPECT_NEAR(Displacement(o.fem, "pull", 4, 0.5, 0), 0.0, 1e-9);
  ASSERT_EQ(o.model->DeleteEdgeSupport(2, &ok), S_OK);
  ASSERT_EQ(o.model->AddEdgeLoad(2, Text("push"), -1, 0, 1, -1, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, &id, &ok), S_OK);
  ASSERT_EQ(Calculate(o.fem), 0);
  EXPECT_NEAR(Displacement(o.fem, "pull", 4, 0.5, 0), 8 / kE, 1e-9);
  EXPECT_NEAR(Displacement(o.fem, "push", 4, 0.5, 0), -4 / kE, 1e-9);
  // Deleting a case takes its edge loads out of the mesh as well.
  ASSERT_EQ(o.model->DeleteLoadCase(Text("pull"), &ok), S_OK);
  ASSERT_EQ(Calculate(o.fem), 0);
  EXPECT_NEAR(Displacement(o.fem, "push", 4, 0.5, 0), -4 / kE, 1e-9);

  // Geometry edits leave the mesh behind until it is made again.
  struct Edit {
    const char* what;
    bool (*apply)(IZarpModel2D*);
  };
  const Edit edits[] = {
      {"move a node", [](IZarpModel2D* m) {
         VARIANT_BOOL ok = 0;
         return m->MoveNode(3, 4, 1.5, &ok) == S_OK && ok != 0;
       }},
      {"make an edge an arc", [](IZarpModel2D* m) {
         VARIANT_BOOL ok = 0;
         return m->SetEdgeArc(2, 2, 5, 0.5, &ok) == S_OK && ok != 0;
       }},
      {"add a free node", [](IZarpModel2D* m) {
         LONG node = -1;
         return m->AddContourPoint(1, 0.5, &node) == S_OK;
       }},
      {"add a hole", [](IZarpModel2D* m) {
         VARIANT_BOOL ok = 0;
         LONG id = -1;
         m->BeginHole(&ok);
         for (const auto& [x, y] : {std::pair{1.0, 0.25}, {1.5, 0.25}, {1.25, 0.75}}) m->AddContourPoint(x, y, &id);
         return m->EndHole(&id) == S_OK;
       }},
      {"rebuild after Clear", [](IZarpModel2D* m) {
         m->Clear();  // the same ids and geometry again, without mesh numbers
         BuildBar(m, 4, 1);
         return true;
       }},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.what);
    o.model->Clear();
    BuildBar(o.model, 4, 1);
    ASSERT_TRUE(Mesh(o.mesh));
    ASSERT_EQ(Calculate(o.fem), 0);
    ASSERT_TRUE(edit.apply(o.model));
    EXPECT_EQ(Calculate(o.fem), kOutOfStep);
    ASSERT_TRUE(Mesh(o.mesh));
    EXPECT_EQ(Calculate(o.fem), 0);
  }

  // A refused edit, and an arc taken back, leave the mesh in step.
  o.model->Clear();
  BuildBar(o.model, 4, 1);
  ASSERT_TRUE(Mesh(o.mesh));
  o.model->MoveNode(3, -9, 1, &ok);
  EXPECT_EQ(ok, 0);
  ASSERT_EQ(o.model->SetEdgeArc(2, 2, 5, 0.5, &ok), S_OK);
  ASSERT_EQ(o.model->SetEdgeStraight(2, &ok), S_OK);
  EXPECT_EQ(Calculate(o.fem), 0);

  // A bar made longer and meshed again answers for its new length.
  ASSERT_EQ(o.model->MoveNode(2, 6, 0, &ok), S_OK);
  ASSERT_EQ(o.model->MoveNode(3, 6, 1, &ok), S_OK);
  ASSERT_TRUE(Mesh(o.mesh));
  ASSERT_EQ(Calculate(o.fem), 0);
  EXPECT_NEAR(Displacement(o.fem, "pull", 6, 0.5, 0), 6 / kE, 1e-9);

  // A mesh made from another model is refused.
  IZarpModel2D* other = Create<IZarpModel2D>(CLSID_ZarpModel2D, IID_IZarpModel2D);
  BuildBar(other, 6, 1);
  ASSERT_EQ(o.fem->SetModel(other), S_OK);
  EXPECT_EQ(Calculate(o.fem), kOutOfStep);
  ASSERT_EQ(o.fem->SetModel(o.model), S_OK);
  other->Release();

  o.model->SetLinkedMesh(nullptr);
  o.fem->Release();
  o.mesh->Release();
  o.model->Release();
  EXPECT_EQ(canUnload_(), S_OK);
}

// Linked every way and analysed, the objects are released in each of the six
// orders after the host unlinks the model from its mesh (either side breaks
// the one cycle): each object left goes on answering, and the module may
// unload only after the last.
TEST_F(HostSessionTest, ObjectsReleasedInEveryOrder) {
  std::array<int, 3> order{0, 1, 2};
  do {
    for (const bool unlinkFromModel : {true, false}) {
      SCOPED_TRACE(std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]) +
                   (unlinkFromModel ? " model unlinks" : " mesh unlinks"));
      Objects o = CreateObjects();
      ASSERT_TRUE(o.model && o.mesh && o.fem);
      BuildBar(o.model, 2, 1);
      o.mesh->SetModel(o.model);
      o.model->SetLinkedMesh(o.mesh);
      o.fem->SetModel(o.model);
      o.fem->SetMesh(o.mesh);
      ASSERT_TRUE(Mesh(o.mesh));
      ASSERT_EQ(Calculate(o.fem), 0);
      if (unlinkFromModel)
        o.model->SetLinkedMesh(nullptr);
      else
        o.mesh->SetModel(nullptr);

      bool live[3] = {true, true, true};
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(canUnload_(), S_FALSE);
        switch (order[k]) {
          case 0: o.model->Release(); break;
          case 1: o.mesh->Release(); break;
          default: o.fem->Release(); break;
        }
        live[order[k]] = false;
        // What is left still works on what it holds.
        VARIANT_BOOL ok = VARIANT_FALSE;
        if (live[0]) EXPECT_EQ(o.model->SetNodeSupport(1, 0, -1, 0, 0, 0, 0, &ok), S_OK);
        if (live[1]) {
          LONG n = -1;
          EXPECT_EQ(o.mesh->GetElementCount(&n), S_OK);
          EXPECT_GT(n, 0);
        }
        if (live[2]) EXPECT_EQ(Calculate(o.fem), 0);
      }
      EXPECT_EQ(canUnload_(), S_OK);
    }
  } while (std::next_permutation(order.begin(), order.end()));
}

// A load-case name holding a NUL character is kept whole everywhere: it names
// a case of its own beside its prefix, early and late bound, in the model's
// record and through the analysis. The bar is pulled by 1 in "pull", by 2 in
// "a\0b" and by 3 in "a".
TEST_F(HostSessionTest, LoadCaseNamesKeepEveryCharacter) {
  const std::string_view nul("a\0b", 3);
  Objects o = CreateObjects();
  IZarpModel2D* copy = Create<IZarpModel2D>(CLSID_ZarpModel2D, IID_IZarpModel2D);
  ASSERT_TRUE(o.model && o.mesh && o.fem && copy);
  BuildBar(o.model, 4, 1);
  VARIANT_BOOL ok = VARIANT_FALSE;
  LONG id = -1;
  ASSERT_EQ(o.model->AddEdgeLoad(2, Text(nul), -1, 0, 1, 2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, &id, &ok), S_OK);
  ASSERT_EQ(o.model->AddEdgeLoad(2, Text("a"), -1, 0, 1, 3, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, &id, &ok), S_OK);
  // A pressure across the plate, which a plane analysis passes over.
  ASSERT_EQ(o.model->AddContourLoad(1, 0, Text(nul), 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, &id, &ok),
            S_OK);
  ASSERT_EQ(ok, VARIANT_TRUE);
  EXPECT_EQ(o.model->LoadCaseExists(Text(std::string_view("a\0c", 3)), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);

  // Late bound: the name arrives whole through IDispatch.
  LPOLESTR member[] = {const_cast<LPOLESTR>(u"LoadCaseExists")};
  DISPID dispid = DISPID_UNKNOWN;
  ASSERT_EQ(o.model->GetIDsOfNames(GUID_NULL, member, 1, LOCALE_USER_DEFAULT, &dispid), S_OK);
  for (const std::string_view name : {nul, std::string_view("a\0", 2)}) {
    const Text text(name);
    VARIANT exists;
    VariantInit(&exists);
    VARIANT args[2];
    args[1].vt = VT_BSTR;
    args[1].bstrVal = text;
    args[0].vt = VT_BYREF | VT_BOOL;
    args[0].pboolVal = &exists.boolVal;
    DISPPARAMS params{args, nullptr, 2, 0};
    ASSERT_EQ(o.model->Invoke(dispid, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr,
                              nullptr),
              S_OK);
    EXPECT_EQ(exists.boolVal, name == nul ? VARIANT_TRUE : VARIANT_FALSE);
  }

  // The model's record keeps the three names, in name order.
  auto store = CArchive::ForStoring();
  ASSERT_EQ(o.model->Serialize(store.get()), S_OK);
  auto load = CArchive::ForLoading(store->Buffer());
  ASSERT_EQ(copy->Serialize(load.get()), S_OK);
  for (IZarpModel2D* m : {o.model, copy}) {
    std::vector<std::string> names;
    m->ResetLoadCases();
    BSTR name = nullptr;
    for (m->NextLoadCase(&name, &ok); ok == VARIANT_TRUE; m->NextLoadCase(&name, &ok)) {
      names.push_back(BstrToAnsi(name));
      SysFreeString(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a", std::string(nul), "pull"}));
  }

  // The analysis answers each case by its whole name.
  ASSERT_EQ(o.mesh->SetModel(copy), S_OK);
  ASSERT_EQ(o.fem->SetModel(copy), S_OK);
  ASSERT_EQ(o.fem->SetMesh(o.mesh), S_OK);
  o.mesh->put_ElementSize(0.5);
  o.mesh->put_BoundarySpacing(0.5);
  ASSERT_TRUE(Mesh(o.mesh));
  ASSERT_EQ(Calculate(o.fem), 0);
  EXPECT_NEAR(Displacement(o.fem, "pull", 4, 0.5, 0), 4 / kE, 1e-9);
  double v = 1e300;
  o.fem->GetDisplacementAt(Text(nul), 4, 0.5, 0, &v);
  EXPECT_NEAR(v, 8 / kE, 1e-9);
  EXPECT_NEAR(Displacement(o.fem, "a", 4, 0.5, 0), 12 / kE, 1e-9);

  o.mesh->SetModel(nullptr);
  o.fem->Release();
  o.mesh->Release();
  copy->Release();
  o.model->Release();
  EXPECT_EQ(canUnload_(), S_OK);
}

}  // namespace
