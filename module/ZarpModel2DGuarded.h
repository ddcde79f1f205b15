// ZarpModel2D as the COM face presents it: every method with out parameters
// answers E_POINTER, writing nothing, when one of them is null; otherwise the
// model's own method runs. In parameters are not checked here (a null BSTR is
// the empty text, a null mesh unlinks).
#pragma once

#include "model/ZarpModel2D.h"

// Puts a null check between the COM caller and each ZarpModel2D method shown here. Each override
// tests its pointer parameters in a short-circuit chain and returns E_POINTER at the first null
// one. Otherwise it forwards every argument unchanged to the base method of the same name. The
// class adds no fields and keeps no state, so the only path through it is check, then forward. A
// refused call never reaches the model, so whatever the model holds, including any position kept
// between Next calls, is left as it was.
class ZarpModel2DGuarded : public ZarpModel2D {
 public:
  // A null archive answers E_POINTER.
  HRESULT Serialize(CArchive* archive) override {
    if (!archive) return E_POINTER;
    // The qualified call runs the base body directly. An unqualified Serialize(archive) here would
    // dispatch back to this same override and recurse without end. The same holds for every
    // forward below.
    return ZarpModel2D::Serialize(archive);
  }

  // The ok flag is the only pointer. When it is null the base BeginContour does not run, so
  // nothing it would change is changed.
  HRESULT BeginContour(VARIANT_BOOL* ok) override {
    if (!ok) return E_POINTER;
    return ZarpModel2D::BeginContour(ok);
  }
  // A caller that passes a null id gets E_POINTER without the base EndContour running, so a retry
  // with a valid pointer is the first call the base sees.
  HRESULT EndContour(LONG* id) override {
    if (!id) return E_POINTER;
    return ZarpModel2D::EndContour(id);
  }
  HRESULT BeginHole(VARIANT_BOOL* ok) override {
    if (!ok) return E_POINTER;
    return ZarpModel2D::BeginHole(ok);
  }
  HRESULT EndHole(LONG* id) override {
    if (!id) return E_POINTER;
    return ZarpModel2D::EndHole(id);
  }
  // x and y go to the base as given, including NaN or infinities. Only nodeId is tested.
  HRESULT AddContourPoint(double x, double y, LONG* nodeId) override {
    if (!nodeId) return E_POINTER;
    return ZarpModel2D::AddContourPoint(x, y, nodeId);
  }
  // The six flags are VARIANT_BOOL values passed by value. Any short value, not just VARIANT_TRUE
  // or VARIANT_FALSE, reaches the base untouched.
  HRESULT SetNodeSupport(LONG node, VARIANT_BOOL f1, VARIANT_BOOL f2, VARIANT_BOOL f3, VARIANT_BOOL f4,
                         VARIANT_BOOL f5, VARIANT_BOOL f6, VARIANT_BOOL* ok) override {
    if (!ok) return E_POINTER;
    return ZarpModel2D::SetNodeSupport(node, f1, f2, f3, f4, f5, f6, ok);
  }
  // Both loadId and ok are required even if the caller wants only one of them. For example,
  // AddNodeLoad(3, c, 0, 0, 0, 0, 0, 0, &id, nullptr) fails the ok test, and id keeps its prior
  // value. A null loadCase is forwarded as is.
  HRESULT AddNodeLoad(LONG node, BSTR loadCase, double v1, double v2, double v3, double v4, double v5,
                      double v6, LONG* loadId, VARIANT_BOOL* ok) override {
    if (!loadId || !ok) return E_POINTER;
    return ZarpModel2D::AddNodeLoad(node, loadCase, v1, v2, v3, v4, v5, v6, loadId, ok);
  }
  // globalAxes is an in value here, unlike NextEdgeSupport and GetEdgeSupport, where it is an out
  // pointer and is checked.
  HRESULT SetEdgeSupport(LONG edge, VARIANT_BOOL globalAxes, VARIANT_BOOL f1, VARIANT_BOOL f2,
                         VARIANT_BOOL f3, VARIANT_BOOL f4, VARIANT_BOOL f5, VARIANT_BOOL f6,
                         VARIANT_BOOL* ok) override {
    if (!ok) return E_POINTER;
    return ZarpModel2D::SetEdgeSupport(edge, globalAxes, f1, f2, f3, f4, f5, f6, ok);
  }
  // start and end are not ordered or range-checked here, so start greater than end reaches the
  // base unchanged. The twelve s and e values are forwarded the same way.
  HRESULT AddEdgeLoad(LONG edge, BSTR loadCase, VARIANT_BOOL globalAxes, double start, double end, double s1,
                      double s2, double s3, double s4, double s5, double s6, double e1, double e2, double e3,
                      double e4, double e5, double e6, LONG* loadId, VARIANT_BOOL* ok) override {
    if (!loadId || !ok) return E_POINTER;
    return ZarpModel2D::AddEdgeLoad(edge, loadCase, globalAxes, start, end, s1, s2, s3, s4, s5, s6, e1, e2,
                                    e3, e4, e5, e6, loadId, ok);
  }
  // The name and the three doubles pass through with no sign or range test. Only ok can stop the
  // call.
  HRESULT SetDefaultMaterial(BSTR name, double E, double nu, double third, VARIANT_BOOL* ok) override {
    if (!ok) return E_POINTER;
    return ZarpModel2D::SetDefaultMaterial(name, E, nu, third, ok);
  }
  // This property getter follows the same rule as the methods: a null t gives E_POINTER before the
  // base is reached.
  HRESULT get_DefaultThickness(double* t) override {
    if (!t) return E_POINTER;
    return ZarpModel2D::get_DefaultThickness(t);
  }
  // Each count getter guards its single LONG pointer. The value written on success comes entirely
  // from the base.
  HRESULT GetContourCount(LONG* n) override {
    if (!n) return E_POINTER;
    return ZarpModel2D::GetContourCount(n);
  }
  HRESULT GetHoleCount(LONG* n) override {
    if (!n) return E_POINTER;
    return ZarpModel2D::GetHoleCount(n);
  }
  HRESULT GetEdgeCount(LONG* n) override {
    if (!n) return E_POINTER;
    return ZarpModel2D::GetEdgeCount(n);
  }
  HRESULT GetNodeCount(LONG* n) override {
    if (!n) return E_POINTER;
    return ZarpModel2D::GetNodeCount(n);
  }
  // For example, GetNode(5, &x, nullptr, &ok) stops at the y test. x and ok keep whatever the
  // caller put in them, so ok must only be read after checking the returned HRESULT.
  HRESULT GetNode(LONG node, double* x, double* y, VARIANT_BOOL* ok) override {
    if (!x || !y || !ok) return E_POINTER;
    return ZarpModel2D::GetNode(node, x, y, ok);
  }
  // All four outputs, including isArc, must be non-null. A caller that only wants the two end
  // nodes still has to supply the others.
  HRESULT GetEdge(LONG edge, LONG* node1, LONG* node2, VARIANT_BOOL* isArc, VARIANT_BOOL* ok) override {
    if (!node1 || !node2 || !isArc || !ok) return E_POINTER;
    return ZarpModel2D::GetEdge(edge, node1, node2, isArc, ok);
  }
  // The contour id is not checked for existence here. Only the three pointers are tested.
  HRESULT GetContour(LONG contour, LONG* nodeCount, LONG* edgeCount, VARIANT_BOOL* ok) override {
    if (!nodeCount || !edgeCount || !ok) return E_POINTER;
    return ZarpModel2D::GetContour(contour, nodeCount, edgeCount, ok);
  }
  // The index i is forwarded without a range test, so a negative or too-large value reaches the
  // base as given.
  HRESULT GetContourNode(LONG contour, LONG i, LONG* node, VARIANT_BOOL* ok) override {
    if (!node || !ok) return E_POINTER;
    return ZarpModel2D::GetContourNode(contour, i, node, ok);
  }
  HRESULT GetContourEdge(LONG contour, LONG i, LONG* edge, VARIANT_BOOL* ok) override {
    if (!edge || !ok) return E_POINTER;
    return ZarpModel2D::GetContourEdge(contour, i, edge, ok);
  }
  // Same checks as GetContour, applied to the hole with the given id.
  HRESULT GetHole(LONG hole, LONG* nodeCount, LONG* edgeCount, VARIANT_BOOL* ok) override {
    if (!nodeCount || !edgeCount || !ok) return E_POINTER;
    return ZarpModel2D::GetHole(hole, nodeCount, edgeCount, ok);
  }
  HRESULT GetHoleNode(LONG hole, LONG i, LONG* node, VARIANT_BOOL* ok) override {
    if (!node || !ok) return E_POINTER;
    return ZarpModel2D::GetHoleNode(hole, i, node, ok);
  }
  HRESULT GetHoleEdge(LONG hole, LONG i, LONG* edge, VARIANT_BOOL* ok) override {
    if (!edge || !ok) return E_POINTER;
    return ZarpModel2D::GetHoleEdge(hole, i, edge, ok);
  }
  // Node-load count getter; only n is tested.
  HRESULT GetNodeLoadCount(LONG* n) override {
    if (!n) return E_POINTER;
    return ZarpModel2D::GetNodeLoadCount(n);
  }
  HRESULT GetEdgeLoadCount(LONG* n) override {
    if (!n) return E_POINTER;
    return ZarpModel2D::GetEdgeLoadCount(n);
  }
  // The contour id is not screened here. A delete with a valid ok pointer always reaches the base,
  // whatever the id.
  HRESULT DeleteContour(LONG contour, VARIANT_BOOL* ok) override {
    if (!ok) return E_POINTER;
    return ZarpModel2D::DeleteContour(contour, ok);
  }
  HRESULT DeleteHole(LONG hole, VARIANT_BOOL* ok) override {
    if (!ok) return E_POINTER;
    return ZarpModel2D::DeleteHole(hole, ok);
  }
  // The node id is forwarded unchecked. Whether a node still in use can be deleted is up to the
  // base; the guard only tests ok.
  HRESULT DeleteNode(LONG node, VARIANT_BOOL* ok) override {
    if (!ok) return E_POINTER;
    return ZarpModel2D::DeleteNode(node, ok);
  }
  HRESULT GetEdgeSupportCount(LONG* n) override {
    if (!n) return E_POINTER;
    return ZarpModel2D::GetEdgeSupportCount(n);
  }
  HRESULT GetNodeSupportCount(LONG* n) override {
    if (!n) return E_POINTER;
    return ZarpModel2D::GetNodeSupportCount(n);
  }
  // Unlike GetNodeSupport, node is an output here, so eight pointers are tested. If the base keeps
  // a position between Next calls, a refused call cannot move it, since the base is not reached.
  HRESULT NextNodeSupport(LONG* node, VARIANT_BOOL* f1, VARIANT_BOOL* f2, VARIANT_BOOL* f3, VARIANT_BOOL* f4,
                          VARIANT_BOOL* f5, VARIANT_BOOL* f6, VARIANT_BOOL* ok) override {
    if (!node || !f1 || !f2 || !f3 || !f4 || !f5 || !f6 || !ok) return E_POINTER;
    return ZarpModel2D::NextNodeSupport(node, f1, f2, f3, f4, f5, f6, ok);
  }
  // node is given by value, so seven pointers are tested: the six flags and ok.
  HRESULT GetNodeSupport(LONG node, VARIANT_BOOL* f1, VARIANT_BOOL* f2, VARIANT_BOOL* f3, VARIANT_BOOL* f4,
                         VARIANT_BOOL* f5, VARIANT_BOOL* f6, VARIANT_BOOL* ok) override {
    if (!f1 || !f2 || !f3 || !f4 || !f5 || !f6 || !ok) return E_POINTER;
    return ZarpModel2D::GetNodeSupport(node, f1, f2, f3, f4, f5, f6, ok);
  }
  // Ten pointers are tested, including the BSTR* for the load case. Only the pointer is checked;
  // any string already in *loadCase is neither read nor freed here.
  HRESULT NextNodeLoad(LONG* loadId, LONG* node, BSTR* loadCase, double* v1, double* v2, double* v3,
                       double* v4, double* v5, double* v6, VARIANT_BOOL* ok) override {
    if (!loadId || !node || !loadCase || !v1 || !v2 || !v3 || !v4 || !v5 || !v6 || !ok) return E_POINTER;
    return ZarpModel2D::NextNodeLoad(loadId, node, loadCase, v1, v2, v3, v4, v5, v6, ok);
  }
  // Nine pointers are tested: edge, globalAxes, the six flags and ok.
  HRESULT NextEdgeSupport(LONG* edge, VARIANT_BOOL* globalAxes, VARIANT_BOOL* f1, VARIANT_BOOL* f2,
                          VARIANT_BOOL* f3, VARIANT_BOOL* f4, VARIANT_BOOL* f5, VARIANT_BOOL* f6,
                          VARIANT_BOOL* ok) override {
    if (!edge || !globalAxes || !f1 || !f2 || !f3 || !f4 || !f5 || !f6 || !ok) return E_POINTER;
    return ZarpModel2D::NextEdgeSupport(edge, globalAxes, f1, f2, f3, f4, f5, f6, ok);
  }
  HRESULT GetEdgeSupport(LONG edge, VARIANT_BOOL* globalAxes, VARIANT_BOOL* f1, VARIANT_BOOL* f2,
                         VARIANT_BOOL* f3, VARIANT_BOOL* f4, VARIANT_BOOL* f5, VARIANT_BOOL* f6,
                         VARIANT_BOOL* ok) override {
    if (!globalAxes || !f1 || !f2 || !f3 || !f4 || !f5 || !f6 || !ok) return E_POINTER;
    return ZarpModel2D::GetEdgeSupport(edge, globalAxes, f1, f2, f3, f4, f5, f6, ok);
  }
  // Nineteen pointers are tested: loadId, edge, loadCase, globalAxes, start, end, s1 to s6, e1 to
  // e6, and ok. Any single null among them returns E_POINTER.
  HRESULT NextEdgeLoad(LONG* loadId, LONG* edge, BSTR* loadCase, VARIANT_BOOL* globalAxes, double* start,
                       double* end, double* s1, double* s2, double* s3, double* s4, double* s5, double* s6,
                       double* e1, double* e2, double* e3, double* e4, double* e5, double* e6,
                       VARIANT_BOOL* ok) override {
    if (!loadId || !edge || !loadCase || !globalAxes || !start || !end || !s1 || !s2 || !s3 || !s4 || !s5 ||
        !s6 || !e1 || !e2 || !e3 || !e4 || !e5 || !e6 || !ok)
      return E_POINTER;
    return ZarpModel2D::NextEdgeLoad(loadId, edge, loadCase, globalAxes, start, end, s1, s2, s3, s4, s5, s6,
                                     e1, e2, e3, e4, e5, e6, ok);
  }
  // Only ok is required. A node with no support is not filtered here.
  HRESULT DeleteNodeSupport(LONG node, VARIANT_BOOL* ok) override {
    if (!ok) return E_POINTER;
    return ZarpModel2D::DeleteNodeSupport(node, ok);
  }
  HRESULT DeleteEdgeSupport(LONG edge, VARIANT_BOOL* ok) override {
    if (!ok) return E_POINTER;
    return ZarpModel2D::DeleteEdgeSupport(edge, ok);
  }
  HRESULT DeleteNodeLoad(LONG loadId, VARIANT_BOOL* ok) override {
    if (!ok) return E_POINTER;
    return ZarpModel2D::DeleteNodeLoad(loadId, ok);
  }
  HRESULT DeleteEdgeLoad(LONG loadId, VARIANT_BOOL* ok) override {
    if (!ok) return E_POINTER;
    return ZarpModel2D::DeleteEdgeLoad(loadId, ok);
  }
  // size is not range-checked here, so zero or a negative size reaches the base unchanged.
  HRESULT SetNodeMeshSize(LONG node, double size, VARIANT_BOOL* ok) override {
    if (!ok) return E_POINTER;
    return ZarpModel2D::SetNodeMeshSize(node, size, ok);
  }
  // Mesh-size count getter; only n is tested.
  HRESULT GetNodeMeshSizeCount(LONG* n) override {
    if (!n) return E_POINTER;
    return ZarpModel2D::GetNodeMeshSizeCount(n);
  }
  // Both node and size must be supplied, as well as ok.
  HRESULT NextNodeMeshSize(LONG* node, double* size, VARIANT_BOOL* ok) override {
    if (!node || !size || !ok) return E_POINTER;
    return ZarpModel2D::NextNodeMeshSize(node, size, ok);
  }
  HRESULT DeleteNodeMeshSize(LONG node, VARIANT_BOOL* ok) override {
    if (!ok) return E_POINTER;
    return ZarpModel2D::DeleteNodeMeshSize(node, ok);
  }
  HRESULT GetLoadCaseCount(LONG* n) override {
    if (!n) return E_POINTER;
    return ZarpModel2D::GetLoadCaseCount(n);
  }
  // name is checked as a pointer only; the BSTR it points at is not touched before the base runs.
  HRESULT NextLoadCase(BSTR* name, VARIANT_BOOL* ok) override {
    if (!name || !ok) return E_POINTER;
    return ZarpModel2D::NextLoadCase(name, ok);
  }
  // A null loadCase is forwarded unchanged, and the node id is not screened here.
  HRESULT DeleteNodeLoadsOfCase(LONG node, BSTR loadCase, VARIANT_BOOL* ok) override {
    if (!ok) return E_POINTER;
    return ZarpModel2D::DeleteNodeLoadsOfCase(node, loadCase, ok);
  }
  HRESULT DeleteEdgeLoadsOfCase(LONG edge, BSTR loadCase, VARIANT_BOOL* ok) override {
    if (!ok) return E_POINTER;
    return ZarpModel2D::DeleteEdgeLoadsOfCase(edge, loadCase, ok);
  }
  // Reports only through ok. AddEdgeChecked below returns the new edge id through its own pointer
  // and tests that instead.
  HRESULT AddEdge(LONG node1, LONG node2, VARIANT_BOOL* ok) override {
    if (!ok) return E_POINTER;
    return ZarpModel2D::AddEdge(node1, node2, ok);
  }
  // Five pointers are tested: name, E, nu, third and ok.
  HRESULT GetDefaultMaterial(BSTR* name, double* E, double* nu, double* third, VARIANT_BOOL* ok) override {
    if (!name || !E || !nu || !third || !ok) return E_POINTER;
    return ZarpModel2D::GetDefaultMaterial(name, E, nu, third, ok);
  }
  // exists is the only result. Ids that were never issued are passed to the base like any other.
  HRESULT NodeExists(LONG node, VARIANT_BOOL* exists) override {
    if (!exists) return E_POINTER;
    return ZarpModel2D::NodeExists(node, exists);
  }
  HRESULT EdgeExists(LONG edge, VARIANT_BOOL* exists) override {
    if (!exists) return E_POINTER;
    return ZarpModel2D::EdgeExists(edge, exists);
  }
  HRESULT ContourExists(LONG contour, VARIANT_BOOL* exists) override {
    if (!exists) return E_POINTER;
    return ZarpModel2D::ContourExists(contour, exists);
  }
  HRESULT HoleExists(LONG hole, VARIANT_BOOL* exists) override {
    if (!exists) return E_POINTER;
    return ZarpModel2D::HoleExists(hole, exists);
  }
  // The contour id, name and three doubles all pass through unchecked; only ok can refuse the
  // call.
  HRESULT SetContourMaterial(LONG contour, BSTR name, double E, double nu, double third,
                             VARIANT_BOOL* ok) override {
    if (!ok) return E_POINTER;
    return ZarpModel2D::SetContourMaterial(contour, name, E, nu, third, ok);
  }
  // The thickness t is forwarded without a sign test, so zero or a negative value reaches the
  // base.
  HRESULT SetContourThickness(LONG contour, double t, VARIANT_BOOL* ok) override {
    if (!ok) return E_POINTER;
    return ZarpModel2D::SetContourThickness(contour, t, ok);
  }
  // Same five pointers as GetDefaultMaterial, with the contour id taken by value.
  HRESULT GetContourMaterial(LONG contour, BSTR* name, double* E, double* nu, double* third,
                             VARIANT_BOOL* ok) override {
    if (!name || !E || !nu || !third || !ok) return E_POINTER;
    return ZarpModel2D::GetContourMaterial(contour, name, E, nu, third, ok);
  }
  HRESULT GetContourThickness(LONG contour, double* t, VARIANT_BOOL* ok) override {
    if (!t || !ok) return E_POINTER;
    return ZarpModel2D::GetContourThickness(contour, t, ok);
  }
  // startIndex and the eighteen c values pass through unchecked. As with the other Add methods,
  // both loadId and ok are required.
  HRESULT AddContourLoad(LONG contour, LONG startIndex, BSTR loadCase, double c1, double c2, double c3,
                         double c4, double c5, double c6, double c7, double c8, double c9, double c10,
                         double c11, double c12, double c13, double c14, double c15, double c16, double c17,
                         double c18, LONG* loadId, VARIANT_BOOL* ok) override {
    if (!loadId || !ok) return E_POINTER;
    return ZarpModel2D::AddContourLoad(contour, startIndex, loadCase, c1, c2, c3, c4, c5, c6, c7, c8, c9, c10,
                                       c11, c12, c13, c14, c15, c16, c17, c18, loadId, ok);
  }
  HRESULT GetContourLoadCount(LONG* n) override {
    if (!n) return E_POINTER;
    return ZarpModel2D::GetContourLoadCount(n);
  }
  HRESULT DeleteContourLoad(LONG loadId, VARIANT_BOOL* ok) override {
    if (!ok) return E_POINTER;
    return ZarpModel2D::DeleteContourLoad(loadId, ok);
  }
  HRESULT DeleteContourLoadsOfCase(LONG contour, BSTR loadCase, VARIANT_BOOL* ok) override {
    if (!ok) return E_POINTER;
    return ZarpModel2D::DeleteContourLoadsOfCase(contour, loadCase, ok);
  }
  // Twenty-three pointers are tested: loadId, contour, startIndex, loadCase, c1 to c18, and ok.
  HRESULT NextContourLoad(LONG* loadId, LONG* contour, LONG* startIndex, BSTR* loadCase, double* c1,
                          double* c2, double* c3, double* c4, double* c5, double* c6, double* c7, double* c8,
                          double* c9, double* c10, double* c11, double* c12, double* c13, double* c14,
                          double* c15, double* c16, double* c17, double* c18, VARIANT_BOOL* ok) override {
    if (!loadId || !contour || !startIndex || !loadCase || !c1 || !c2 || !c3 || !c4 || !c5 || !c6 || !c7 ||
        !c8 || !c9 || !c10 || !c11 || !c12 || !c13 || !c14 || !c15 || !c16 || !c17 || !c18 || !ok)
      return E_POINTER;
    return ZarpModel2D::NextContourLoad(loadId, contour, startIndex, loadCase, c1, c2, c3, c4, c5, c6, c7, c8,
                                        c9, c10, c11, c12, c13, c14, c15, c16, c17, c18, ok);
  }
  // Both contour and found are required. A caller that only wants to know whether a contour lies
  // at (x, y) must still pass a LONG for the id.
  HRESULT FindContourAt(double x, double y, LONG* contour, VARIANT_BOOL* found) override {
    if (!contour || !found) return E_POINTER;
    return ZarpModel2D::FindContourAt(x, y, contour, found);
  }
  HRESULT FindHoleAt(double x, double y, LONG* hole, VARIANT_BOOL* found) override {
    if (!hole || !found) return E_POINTER;
    return ZarpModel2D::FindHoleAt(x, y, hole, found);
  }
  // x and y are not range-checked; only the two pointers are.
  HRESULT FindNearestEdge(double x, double y, LONG* edge, VARIANT_BOOL* found) override {
    if (!edge || !found) return E_POINTER;
    return ZarpModel2D::FindNearestEdge(x, y, edge, found);
  }
  HRESULT FindNearestNode(double x, double y, LONG* node, VARIANT_BOOL* found) override {
    if (!node || !found) return E_POINTER;
    return ZarpModel2D::FindNearestNode(x, y, node, found);
  }
  // radius, px and py go to the base unchecked, so a zero or negative radius is the base's to
  // handle.
  HRESULT SetEdgeArc(LONG edge, double radius, double px, double py, VARIANT_BOOL* ok) override {
    if (!ok) return E_POINTER;
    return ZarpModel2D::SetEdgeArc(edge, radius, px, py, ok);
  }
  HRESULT SetEdgeStraight(LONG edge, VARIANT_BOOL* ok) override {
    if (!ok) return E_POINTER;
    return ZarpModel2D::SetEdgeStraight(edge, ok);
  }
  // Here radius is an output, so seven pointers are tested. ComputeArc below takes radius as an
  // input and tests six.
  HRESULT GetEdgeArc(LONG edge, double* cx, double* cy, double* radius, double* startAngle, double* endAngle,
                     VARIANT_BOOL* flag, VARIANT_BOOL* ok) override {
    if (!cx || !cy || !radius || !startAngle || !endAngle || !flag || !ok) return E_POINTER;
    return ZarpModel2D::GetEdgeArc(edge, cx, cy, radius, startAngle, endAngle, flag, ok);
  }
  HRESULT GetEdgeMidpoint(LONG edge, double* x, double* y, VARIANT_BOOL* ok) override {
    if (!x || !y || !ok) return E_POINTER;
    return ZarpModel2D::GetEdgeMidpoint(edge, x, y, ok);
  }
  // Six pointers are tested: cx, cy, startAngle, endAngle, flag and ok. radius, px and py are
  // inputs and pass through as given.
  HRESULT ComputeArc(LONG edge, double radius, double px, double py, double* cx, double* cy,
                     double* startAngle, double* endAngle, VARIANT_BOOL* flag, VARIANT_BOOL* ok) override {
    if (!cx || !cy || !startAngle || !endAngle || !flag || !ok) return E_POINTER;
    return ZarpModel2D::ComputeArc(edge, radius, px, py, cx, cy, startAngle, endAngle, flag, ok);
  }
  // Only the VARIANT pointer is checked. The VARIANT it points at is not cleared or inspected
  // before the base writes to it.
  HRESULT GetContourOutline(LONG contour, VARIANT* outline, VARIANT_BOOL* ok) override {
    if (!outline || !ok) return E_POINTER;
    return ZarpModel2D::GetContourOutline(contour, outline, ok);
  }
  HRESULT GetHoleOutline(LONG hole, VARIANT* outline, VARIANT_BOOL* ok) override {
    if (!outline || !ok) return E_POINTER;
    return ZarpModel2D::GetHoleOutline(hole, outline, ok);
  }
  // loadId is an input naming the load to change, so only ok is tested. node and loadCase are
  // forwarded unchecked.
  HRESULT ModifyNodeLoad(LONG loadId, LONG node, BSTR loadCase, double v1, double v2, double v3, double v4,
                         double v5, double v6, VARIANT_BOOL* ok) override {
    if (!ok) return E_POINTER;
    return ZarpModel2D::ModifyNodeLoad(loadId, node, loadCase, v1, v2, v3, v4, v5, v6, ok);
  }
  // Same rule as ModifyNodeLoad: only ok is tested, and every value, including globalAxes, start
  // and end, passes through.
  HRESULT ModifyEdgeLoad(LONG loadId, LONG edge, BSTR loadCase, VARIANT_BOOL globalAxes, double start,
                         double end, double s1, double s2, double s3, double s4, double s5, double s6,
                         double e1, double e2, double e3, double e4, double e5, double e6,
                         VARIANT_BOOL* ok) override {
    if (!ok) return E_POINTER;
    return ZarpModel2D::ModifyEdgeLoad(loadId, edge, loadCase, globalAxes, start, end, s1, s2, s3, s4, s5, s6,
                                       e1, e2, e3, e4, e5, e6, ok);
  }
  // Only ok is tested. startIndex and the eighteen c values are forwarded without checks.
  HRESULT ModifyContourLoad(LONG loadId, LONG contour, LONG startIndex, BSTR loadCase, double c1, double c2,
                            double c3, double c4, double c5, double c6, double c7, double c8, double c9,
                            double c10, double c11, double c12, double c13, double c14, double c15,
                            double c16, double c17, double c18, VARIANT_BOOL* ok) override {
    if (!ok) return E_POINTER;
    return ZarpModel2D::ModifyContourLoad(loadId, contour, startIndex, loadCase, c1, c2, c3, c4, c5, c6, c7,
                                          c8, c9, c10, c11, c12, c13, c14, c15, c16, c17, c18, ok);
  }
  // Neither a null name nor a name already in use is screened here.
  HRESULT AddLoadCase(BSTR name, VARIANT_BOOL* ok) override {
    if (!ok) return E_POINTER;
    return ZarpModel2D::AddLoadCase(name, ok);
  }
  HRESULT DeleteLoadCase(BSTR name, VARIANT_BOOL* ok) override {
    if (!ok) return E_POINTER;
    return ZarpModel2D::DeleteLoadCase(name, ok);
  }
  // t1 and t2 are forwarded with no range or order test. For example, t1 = 0.8 and t2 = 0.2 reach
  // the base unchanged.
  HRESULT GetEdgeSubsegmentMidpoint(LONG edge, double t1, double t2, double* x, double* y,
                                    VARIANT_BOOL* ok) override {
    if (!x || !y || !ok) return E_POINTER;
    return ZarpModel2D::GetEdgeSubsegmentMidpoint(edge, t1, t2, x, y, ok);
  }
  // Both names are forwarded unchanged, including the case where oldName equals newName.
  HRESULT RenameLoadCase(BSTR oldName, BSTR newName, VARIANT_BOOL* ok) override {
    if (!ok) return E_POINTER;
    return ZarpModel2D::RenameLoadCase(oldName, newName, ok);
  }
  // The id and ok must both be non-null. If the base keeps a position between Next calls, a
  // refused call does not advance it.
  HRESULT NextNode(LONG* node, VARIANT_BOOL* ok) override {
    if (!node || !ok) return E_POINTER;
    return ZarpModel2D::NextNode(node, ok);
  }
  HRESULT NextEdge(LONG* edge, VARIANT_BOOL* ok) override {
    if (!edge || !ok) return E_POINTER;
    return ZarpModel2D::NextEdge(edge, ok);
  }
  HRESULT NextContour(LONG* contour, VARIANT_BOOL* ok) override {
    if (!contour || !ok) return E_POINTER;
    return ZarpModel2D::NextContour(contour, ok);
  }
  HRESULT NextHole(LONG* hole, VARIANT_BOOL* ok) override {
    if (!hole || !ok) return E_POINTER;
    return ZarpModel2D::NextHole(hole, ok);
  }
  // loadId is an input here, so nine pointers are tested, against ten in NextNodeLoad, where
  // loadId is an output.
  HRESULT GetNodeLoad(LONG loadId, LONG* node, BSTR* loadCase, double* v1, double* v2, double* v3, double* v4,
                      double* v5, double* v6, VARIANT_BOOL* ok) override {
    if (!node || !loadCase || !v1 || !v2 || !v3 || !v4 || !v5 || !v6 || !ok) return E_POINTER;
    return ZarpModel2D::GetNodeLoad(loadId, node, loadCase, v1, v2, v3, v4, v5, v6, ok);
  }
  // Eighteen pointers are tested; loadId is by value, which is one fewer than NextEdgeLoad.
  HRESULT GetEdgeLoad(LONG loadId, LONG* edge, BSTR* loadCase, VARIANT_BOOL* globalAxes, double* start,
                      double* end, double* s1, double* s2, double* s3, double* s4, double* s5, double* s6,
                      double* e1, double* e2, double* e3, double* e4, double* e5, double* e6,
                      VARIANT_BOOL* ok) override {
    if (!edge || !loadCase || !globalAxes || !start || !end || !s1 || !s2 || !s3 || !s4 || !s5 || !s6 ||
        !e1 || !e2 || !e3 || !e4 || !e5 || !e6 || !ok)
      return E_POINTER;
    return ZarpModel2D::GetEdgeLoad(loadId, edge, loadCase, globalAxes, start, end, s1, s2, s3, s4, s5, s6,
                                    e1, e2, e3, e4, e5, e6, ok);
  }
  // Twenty-two pointers are tested; loadId is by value, which is one fewer than NextContourLoad.
  HRESULT GetContourLoad(LONG loadId, LONG* contour, LONG* startIndex, BSTR* loadCase, double* c1, double* c2,
                         double* c3, double* c4, double* c5, double* c6, double* c7, double* c8, double* c9,
                         double* c10, double* c11, double* c12, double* c13, double* c14, double* c15,
                         double* c16, double* c17, double* c18, VARIANT_BOOL* ok) override {
    if (!contour || !startIndex || !loadCase || !c1 || !c2 || !c3 || !c4 || !c5 || !c6 || !c7 || !c8 || !c9 ||
        !c10 || !c11 || !c12 || !c13 || !c14 || !c15 || !c16 || !c17 || !c18 || !ok)
      return E_POINTER;
    return ZarpModel2D::GetContourLoad(loadId, contour, startIndex, loadCase, c1, c2, c3, c4, c5, c6, c7, c8,
                                       c9, c10, c11, c12, c13, c14, c15, c16, c17, c18, ok);
  }
  // t is not limited to any interval here. All four direction outputs and ok must be non-null.
  HRESULT GetEdgeDirectionAt(LONG edge, double t, double* tx, double* ty, double* nx, double* ny,
                             VARIANT_BOOL* ok) override {
    if (!tx || !ty || !nx || !ny || !ok) return E_POINTER;
    return ZarpModel2D::GetEdgeDirectionAt(edge, t, tx, ty, nx, ny, ok);
  }
  // inside is the only result; the point coordinates are not checked.
  HRESULT IsPointInModel(double x, double y, VARIANT_BOOL* inside) override {
    if (!inside) return E_POINTER;
    return ZarpModel2D::IsPointInModel(x, y, inside);
  }
  HRESULT LoadCaseExists(BSTR name, VARIANT_BOOL* exists) override {
    if (!exists) return E_POINTER;
    return ZarpModel2D::LoadCaseExists(name, exists);
  }
  // The contour id and the point are forwarded unchecked; only inside is tested.
  HRESULT IsPointInContour(LONG contour, double x, double y, VARIANT_BOOL* inside) override {
    if (!inside) return E_POINTER;
    return ZarpModel2D::IsPointInContour(contour, x, y, inside);
  }
  // Both index and found are required, even when the caller only needs found.
  HRESULT GetContourNodeIndex(LONG contour, LONG node, LONG* index, VARIANT_BOOL* found) override {
    if (!index || !found) return E_POINTER;
    return ZarpModel2D::GetContourNodeIndex(contour, node, index, found);
  }
  // Only ok is required. Validate has no other inputs, so a non-null ok always reaches the base.
  HRESULT Validate(VARIANT_BOOL* ok) override {
    if (!ok) return E_POINTER;
    return ZarpModel2D::Validate(ok);
  }
  // edge is the only pointer. Unlike AddEdge, there is no ok flag, so the result comes back
  // through the edge id and the HRESULT.
  HRESULT AddEdgeChecked(LONG node1, LONG node2, LONG* edge) override {
    if (!edge) return E_POINTER;
    return ZarpModel2D::AddEdgeChecked(node1, node2, edge);
  }
  // The new x and y are forwarded unchecked; only ok is tested.
  HRESULT MoveNode(LONG node, double x, double y, VARIANT_BOOL* ok) override {
    if (!ok) return E_POINTER;
    return ZarpModel2D::MoveNode(node, x, y, ok);
  }
  HRESULT DeleteEdge(LONG edge, VARIANT_BOOL* ok) override {
    if (!ok) return E_POINTER;
    return ZarpModel2D::DeleteEdge(edge, ok);
  }
  // result is the only pointer; the node id is passed through unchecked.
  HRESULT IsNodeUnused(LONG node, VARIANT_BOOL* result) override {
    if (!result) return E_POINTER;
    return ZarpModel2D::IsNodeUnused(node, result);
  }
  // edge is the only result. The order of node1 and node2 is passed to the base as given.
  HRESULT FindEdge(LONG node1, LONG node2, LONG* edge) override {
    if (!edge) return E_POINTER;
    return ZarpModel2D::FindEdge(node1, node2, edge);
  }
  // DefineMaterial and DefineMaterialNu below are guarded identically: only ok is tested, and the
  // name and doubles pass through.
  HRESULT DefineMaterial(BSTR name, double E, double G, double third, VARIANT_BOOL* ok) override {
    if (!ok) return E_POINTER;
    return ZarpModel2D::DefineMaterial(name, E, G, third, ok);
  }
  // The two doubles are forwarded with no sign test.
  HRESULT DefineSection(BSTR name, double first, double second, VARIANT_BOOL* ok) override {
    if (!ok) return E_POINTER;
    return ZarpModel2D::DefineSection(name, first, second, ok);
  }
  // Null material or section BSTRs are forwarded unchanged.
  HRESULT AssignEdgeMaterialSection(LONG edge, BSTR material, BSTR section, VARIANT_BOOL* ok) override {
    if (!ok) return E_POINTER;
    return ZarpModel2D::AssignEdgeMaterialSection(edge, material, section, ok);
  }
  HRESULT RemoveEdgeAssignment(LONG edge, VARIANT_BOOL* ok) override {
    if (!ok) return E_POINTER;
    return ZarpModel2D::RemoveEdgeAssignment(edge, ok);
  }
  // Five pointers are tested, including the BSTR* for the name.
  HRESULT NextMaterial(BSTR* name, double* E, double* G, double* third, VARIANT_BOOL* ok) override {
    if (!name || !E || !G || !third || !ok) return E_POINTER;
    return ZarpModel2D::NextMaterial(name, E, G, third, ok);
  }
  HRESULT NextSection(BSTR* name, double* first, double* second, VARIANT_BOOL* ok) override {
    if (!name || !first || !second || !ok) return E_POINTER;
    return ZarpModel2D::NextSection(name, first, second, ok);
  }
  // edge, material, section and ok must all be non-null.
  HRESULT NextEdgeAssignment(LONG* edge, BSTR* material, BSTR* section, VARIANT_BOOL* ok) override {
    if (!edge || !material || !section || !ok) return E_POINTER;
    return ZarpModel2D::NextEdgeAssignment(edge, material, section, ok);
  }
  // name is an input here, so unlike NextMaterial only four pointers are tested.
  HRESULT GetMaterial(BSTR name, double* E, double* G, double* third, VARIANT_BOOL* ok) override {
    if (!E || !G || !third || !ok) return E_POINTER;
    return ZarpModel2D::GetMaterial(name, E, G, third, ok);
  }
  HRESULT GetSection(BSTR name, double* first, double* second, VARIANT_BOOL* ok) override {
    if (!first || !second || !ok) return E_POINTER;
    return ZarpModel2D::GetSection(name, first, second, ok);
  }
  // Both BSTR* outputs are checked only as pointers; their current contents are not freed here.
  HRESULT GetEdgeAssignment(LONG edge, BSTR* material, BSTR* section, VARIANT_BOOL* ok) override {
    if (!material || !section || !ok) return E_POINTER;
    return ZarpModel2D::GetEdgeAssignment(edge, material, section, ok);
  }
  HRESULT DefineMaterialNu(BSTR name, double E, double nu, double third, VARIANT_BOOL* ok) override {
    if (!ok) return E_POINTER;
    return ZarpModel2D::DefineMaterialNu(name, E, nu, third, ok);
  }
  // The scale comes entirely from the base once the pointer is known to be non-null.
  HRESULT get_ModelScale(double* scale) override {
    if (!scale) return E_POINTER;
    return ZarpModel2D::get_ModelScale(scale);
  }
};
