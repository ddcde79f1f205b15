// ZarpMesh2D: the COM class of the mesh object. The host links it to a model
// (SetModel), sets the element type and sizes, has the model meshed
// (GenerateMesh) and reads the mesh back; the analysis object reads the mesh
// records directly through the accessors below.
//
// Creatable through the module's object map (plain or aggregated); holds one
// module lock while it lives. InterfaceSupportsErrorInfo answers S_OK for
// IZarpMesh2D only. Late-bound calls through IDispatch reach the same methods.
// The private identifier IID_ZarpMesh2DObject answers the object itself, so
// the analysis recognises a mesh of this module without casting.
//
// Result conventions of every interface method:
// - S_OK, or S_FALSE on failure (an index out of range, an id without a list,
//   a refused model or archive); E_POINTER, writing nothing, when an out
//   pointer (or the archive) is null. No C++ exception leaves a method
//   (model/ComBoundary.h): running out of memory answers E_OUTOFMEMORY.
// - Flags written are VARIANT_BOOL -1 or 0, except get_UseNodeMeshSizes (1/0).
// - Node and element indices count from 0; edge and contour ids are the
//   model's ids.
// - NextContourElementList and NextEdgeNodeList each walk their map with one
//   cursor, moved by its reset and next methods; Clear, a successful archive
//   load and every rebuild of the map (meshing) put it back at the start.
//
// Kept members beside the mesh (MeshData): the linked model (one counted
// reference, released when another model or null is linked and in the
// destructor) and the working lists of the last meshing, which are never
// saved. Clear empties only the elements, the node coordinates and the count:
// edge node lists, contour element lists, supports, skew directions and load
// pieces stay, so readers follow their indices only while the mesh has
// elements.
//
// A model linked both ways (IZarpModel2D::SetLinkedMesh and SetModel) holds a
// reference cycle; the host breaks it by linking null on either side before
// releasing the objects.
//
// Threads: the class is registered for both threading models, so a host may
// call one object, or a linked model, mesh and analysis, from several threads
// at once. Every method runs under the process-wide run lock
// (platform/RunLock.h), as every method of the model and the analysis does:
// calls take turns, a save never sees a meshing half done. The lock is
// recursive, so the model's call back into UpdateMeshAttributes after a
// support or load edit, and the analysis reading the mesh, take it again on
// their own thread. The in-process accessors below take no lock: their
// callers (the analysis, tests) hold it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "geometry/Point2D.h"
#include "mesh/ArcSplitting.h"
#include "mesh/MeshData.h"
#include "model/ModelRecords.h"
#include "model/ZarpInterfaces.h"
#include "platform/ComObject.h"

class ExtMesher2d;
class ZarpModel2D;

// Private identifier, not in the type library: QueryInterface for it answers
// the object's own ZarpMesh2D (as void*, one reference added).
inline constexpr IID IID_ZarpMesh2DObject{0xC47169E0, 0xD1FB, 0x4DDB, {0xA0, 0x0D, 0x3F, 0x48, 0xCE, 0x81, 0x10, 0xC6}};

class ZarpMesh2D : public IDispatchImpl<IZarpMesh2D>,
                   public ISupportErrorInfoImpl<&IID_IZarpMesh2D>,
                   public CComObjectRootEx<CComMultiThreadModel>,
                   public CComCoClass<ZarpMesh2D, &CLSID_ZarpMesh2D> {
 public:
  VK_BEGIN_COM_MAP(ZarpMesh2D)
  VK_COM_INTERFACE_ENTRY2(IDispatch, IZarpMesh2D)
  VK_COM_INTERFACE_ENTRY(IZarpSerializable)
  VK_COM_INTERFACE_ENTRY(IZarpMesh2D)
  VK_COM_INTERFACE_ENTRY(ISupportErrorInfo)
  {&IID_ZarpMesh2DObject, &ComInterfaceCast<ComMapClass, ZarpMesh2D>},
  VK_END_COM_MAP()

  // Element size 1.0, element type 1, node mesh sizes on, boundary spacing
  // 1.0, no model, empty mesh and lists.
  ZarpMesh2D() = default;
  // Releases the linked model.
  virtual ~ZarpMesh2D();
  ZarpMesh2D(const ZarpMesh2D&) = delete;
  ZarpMesh2D& operator=(const ZarpMesh2D&) = delete;

  // ---- IZarpSerializable ----------------------------------------------------
  // Storing writes the record of MeshArchiveRecord.h. Loading reads it whole
  // into scratch space and replaces the saved members (and rewinds both
  // cursors) only when it is complete, of version 1 and consistent; otherwise
  // S_FALSE and the object is exactly as it was. The working lists of the
  // last meshing and the linked model stay either way.
  HRESULT Serialize(CArchive* archive) override;

  // ---- IZarpMesh2D ----------------------------------------------------------
  // Links a model of this module (recognised by IID_ZarpModel2DObject), or
  // unlinks with null; S_OK. Any other object answers S_FALSE and the link
  // stays as it was.
  HRESULT SetModel(IZarpModel2D* model) override;
  // elementCount 0, no elements and no node coordinates, no meshed geometry;
  // both cursors at the start; everything else stays.
  HRESULT Clear() override;
  // Meshes the linked model (MeshRequest.cpp); ok -1 on success. Without a
  // model, or with a model without contours, ok 0 and S_FALSE with nothing
  // changed. One meshing runs at a time in the process (the run lock); each
  // empties the meshing log when it starts.
  //
  // The model's nodes become the first mesh nodes, in id order (a node's mesh
  // index, written into the model, is its position); its outer contour
  // (id 1) and holes become rings, arcs split at the smaller of the boundary
  // spacing and the element size; every edge becomes boundary segments. The
  // geometric tolerance comes from the model scale when it is positive and
  // finite, otherwise (0, unset, not finite) from the model's extent (1e-10 of
  // it, 1e-10 for a model without extent), so no meshing inherits the
  // tolerance of an earlier one.
  //
  // Failure (ok 0, S_FALSE): an element size or boundary spacing that is not
  // finite and positive, a node coordinate that is not finite, a model node
  // that does not get a mesh point of its own (it lies within the merge
  // distance of another), a request estimated above the meshing's element
  // bound, a failure of the pipeline, or a result that is not a mesh of the
  // region: no elements, an element index outside the nodes, or element
  // areas that do not add up to the region's area (outer ring less the hole
  // rings, arcs as split) within 1e-9 relative. On failure the mesh, its edge
  // and contour lists, supports, skew directions and load pieces are empty
  // and every model node's mesh index is -1; the meshing log says why.
  HRESULT GenerateMesh(VARIANT_BOOL* ok) override;
  HRESULT GetNodeCount(LONG* n) override;
  HRESULT GetElementCount(LONG* n) override;
  // Outside 0 <= index < node count: S_FALSE, outputs untouched.
  HRESULT GetNode(LONG index, double* x, double* y) override;
  // isQuad 1 for an element of other than 3 nodes, else 0; n1..n3 its first
  // three nodes, n4 its fourth only for a quadrilateral (untouched for a
  // triangle). Out of range: S_FALSE, outputs untouched.
  HRESULT GetElement(LONG index, LONG* isQuad, LONG* n1, LONG* n2, LONG* n3, LONG* n4) override;
  // 1 when on, 0 when off.
  HRESULT get_UseNodeMeshSizes(VARIANT_BOOL* on) override;
  // Any non-zero value is on.
  HRESULT put_UseNodeMeshSizes(VARIANT_BOOL on) override;
  // Rebuilds supports, skew directions and load pieces from the linked model;
  // S_FALSE, changing nothing, without elements or without a model.
  HRESULT UpdateMeshAttributes() override;
  HRESULT GetContourElementListCount(LONG* n) override;
  // The list's length; 0 and S_FALSE when the contour has no list.
  HRESULT GetContourElementCount(LONG contour, LONG* n) override;
  // 0 <= position < length: the element index; otherwise 0 and S_FALSE.
  HRESULT GetContourElement(LONG contour, LONG position, LONG* element) override;
  HRESULT GetEdgeNodeListCount(LONG* n) override;
  // The list's node count (0 for an emptied list); 0 and S_FALSE without a list.
  HRESULT GetEdgeNodeCount(LONG edge, LONG* n) override;
  // 0 <= position < count: the mesh node index; otherwise 0 and S_FALSE.
  HRESULT GetEdgeNode(LONG edge, LONG position, LONG* node) override;
  HRESULT get_BoundarySpacing(double* spacing) override;
  // Stores the absolute value.
  HRESULT put_BoundarySpacing(double spacing) override;
  HRESULT ResetContourElementLists() override;
  HRESULT ResetEdgeNodeLists() override;
  // At the end: ok 0, contour untouched, S_FALSE; otherwise the next entry's
  // id, ok -1.
  HRESULT NextContourElementList(LONG* contour, VARIANT_BOOL* ok) override;
  HRESULT NextEdgeNodeList(LONG* edge, VARIANT_BOOL* ok) override;
  HRESULT get_ElementType(LONG* type) override;
  // Stored as given: 0 triangles, any other value quadrilaterals.
  HRESULT put_ElementType(LONG type) override;
  HRESULT get_ElementSize(double* size) override;
  // Stored as given; the meshing refuses sizes it cannot use.
  HRESULT put_ElementSize(double size) override;
  // With a support: the six flags as -1/0 and found -1; otherwise found 0 and
  // the flags untouched. S_OK either way.
  HRESULT GetNodeSupport(LONG node, VARIANT_BOOL* f1, VARIANT_BOOL* f2, VARIANT_BOOL* f3,
                         VARIANT_BOOL* f4, VARIANT_BOOL* f5, VARIANT_BOOL* f6,
                         VARIANT_BOOL* found) override;
  // -1, or the mesh index that the last meshing wrote into the linked model's
  // node of that id; S_OK always.
  HRESULT GetMeshNodeOfModelNode(LONG modelNode, LONG* meshNode) override;

  // ---- Read by the analysis (in process, under the run lock) ------------------
  const MeshData& Mesh() const { return mesh_; }
  std::int32_t ElementCount() const { return mesh_.elementCount; }
  std::int32_t NodeCount() const { return mesh_.NodeCount(); }
  const std::vector<std::vector<int>>& Elements() const { return mesh_.elements; }
  const std::vector<double>& NodeX() const { return mesh_.nodeX; }
  const std::vector<double>& NodeY() const { return mesh_.nodeY; }
  const std::map<int, MeshEdgeNodeList>& EdgeNodeLists() const { return mesh_.edgeNodeLists; }
  const std::map<int, MeshNodeSupport>& NodeSupports() const { return mesh_.nodeSupports; }
  const std::map<int, std::pair<double, double>>& NodeDirections() const { return mesh_.nodeDirections; }
  const std::vector<MeshLoadRecord>& LoadRecords() const { return mesh_.loadRecords; }
  const std::map<int, std::vector<int>>& ContourElementLists() const { return mesh_.contourElementLists; }
  // The node nearest to (x, y) by squared distance, the first on ties; -1
  // without nodes.
  std::int32_t FindNearestNode(double x, double y) const { return FindNearestMeshNode(mesh_, x, y); }
  // The linked model (not owned here beyond the reference), or null.
  ZarpModel2D* Model() const { return model_; }
  // The linked model's geometry digest (ZarpModel2D::GeometryFingerprint)
  // that the last successful meshing read; none before any meshing, after a
  // failed one, Clear, an archive load and ReplaceMesh. A model whose digest
  // differs has been edited since: the mesh no longer fits it.
  std::optional<std::uint64_t> MeshedGeometry() const { return meshedGeometry_; }
  // A count that advances whenever the nodes and elements may be replaced or
  // emptied: every meshing that runs (whatever its outcome), Clear, a
  // successful archive load and ReplaceMesh. Results a reader keeps per mesh
  // node belong to the revision they were made for. Supports, skew
  // directions and load pieces (UpdateMeshAttributes) leave it.
  std::uint64_t Revision() const { return revision_; }

  // Replaces the whole mesh record, as a meshing or an archive load would
  // (hand-built meshes, fixtures of the analysis' tests); refused, changing
  // nothing, unless CheckMeshData passes. Rewinds both cursors.
  MeshDataError ReplaceMesh(MeshData mesh);

 private:
  void RewindCursors();
  // The meshing behind GenerateMesh; true on success.
  bool RunMeshing();
  // Clears every derived member and the model nodes' mesh indices.
  void FailMeshing();
  // Whether the mesh just read back is a mesh of the model's region (area
  // `region`, arcs as split): the model's nodes are its first nodes, in id
  // order, and all in elements; elements of the element type, counter-
  // clockwise, quadrilaterals convex, none folded over another; the
  // boundary edges exactly the outer contour's edge pieces walked counter-
  // clockwise and the holes' clockwise; the areas adding up to the region's
  // within `slack`;
  // every model edge's node list running from its first node to its second
  // along element edges, each of its nodes on the edge (within 1e-8 of
  // extent_ and 1e-14 of the largest coordinate: a straight edge's segment;
  // an arc's circle, or the chord between the list's nearest nodes on the
  // circle before and after it). Builds the edge node lists on the way.
  // Logs the first fault. Needs the frame of the request (origin_, extent_).
  bool CheckMeshOfModel(double region, double slack);
  // Builds edgeNodeLists from the mesher's segment node lists, each from the
  // edge's first node to its second.
  void BuildEdgeNodeLists();
  // The closed ring (mesher point indices, no closing repeat) of a contour's
  // edges in walking order, arcs split on first use. False when the contour
  // names an edge or node the model does not hold.
  bool SplitContourSegments(const ModelContour& contour, ExtMesher2d& mesher, std::vector<int>& ring);
  // Creates the arc's entry of arcPointsByEdge_: the mesh index of its first
  // node, its interior points from the first node towards the second, the
  // mesh index of its second node. False, with the reason logged ("Arc edge
  // N cannot be split: ..."), when an end node is missing, the arc's data are
  // not numbers, or its ends do not lie on its circle (the ends of an arc
  // whose chord is its diameter to within 1e-6 lie at r + 1e-6, as the model
  // places its centre; the interior points are placed at r), or when the
  // split length would cut it into pieces shorter than 1e-4 of the model's
  // extent.
  bool SplitArc(int edgeId, const ModelEdge& edge, ExtMesher2d& mesher);

  MeshData mesh_;
  ZarpModel2D* model_ = nullptr;  // one counted reference while linked
  std::optional<std::uint64_t> meshedGeometry_;  // see MeshedGeometry
  std::uint64_t revision_ = 0;                   // see Revision

  // Working lists of the last meshing, never saved: per mesher segment the
  // mesh nodes on it; per arc edge id the mesher points along it; per edge
  // id the mesher segments that make it up.
  std::vector<std::vector<int>> segmentNodeLists_;
  std::map<int, std::vector<int>> arcPointsByEdge_;
  std::map<int, std::vector<int>> segmentsByEdge_;
  // Per arc edge id, the parts of its sweep that SplitArc leaves out: the
  // lobes it cuts off with its neighbours (ArcSplitting.h).
  std::map<int32_t, ArcCut> arcCuts_;
  // The mesher's frame during a meshing: model coordinates less origin_,
  // times frameScale_ (a power of two); extent_ is the larger side of the
  // model nodes' box.
  Point2D origin_;
  double frameScale_ = 1.0;
  double extent_ = 0.0;
  double ToFrameX(double x) const { return (x - origin_.x) * frameScale_; }
  double ToFrameY(double y) const { return (y - origin_.y) * frameScale_; }

  MapCursor<int> contourListCursor_;
  MapCursor<int> edgeListCursor_;
};
