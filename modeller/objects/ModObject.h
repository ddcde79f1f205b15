#pragma once
// ModObject (kind 15): the complete object of the geometric modeller. A
// primitive takes its shape from one owned definition; a composite (no
// definition) owns an ordered list of child objects. On top of the shape
// every object carries a server of modifications (the sweeps) and a server
// of references, two property records, optional contours, the nodes and
// edges derived from its shape, and integer attributes that it stores and
// copies for its owner.
//
// Shape queries: a primitive asks its definition; a composite sums the
// children's counts and walks them by index (child k serves the indices from
// acc(k), the sum of the counts of children 0 .. k-1, up to acc(k) +
// count(k), and is asked for i - acc(k)); an index past every child gives
// null.
//
// Edge sequences: the primitive's edges (a composite: its children's edge
// sequences in order) followed by the reference server's edges; the all-edge
// sequence continues with the modification server's edges.
//
// Points are mapped in the object's own system: TransformPoint takes p into
// GetOperationLCS(-1, -2), through the modification server, and back.
//
// Item format (Save, Load; ModObjectSave.cpp):
//   0  kind 15 (8)        1  count header: the block's item count (8)
//   2  version word 2 x 33 + composite flag (3)
//   3  arc mode, 4 arc count, 5 arc fine (8), 6 arc step (4)
//   the definition's record (primitive only); the modification server's,
//   the reference server's and the dataset's records; edge count (8) and the
//   edge records; node count (8) and the node records; child count (8) and
//   the children's records (composite only); userShort (3), userInt1,
//   userInt2, shapeKind (8); the interior record; mark, userInt4, userInt3,
//   userInt6 (3, low 16 bits); contour count k (8) and per contour a presence
//   item (8, 1 or 0) followed, when 1, by the contour's record.
// Load also reads every older version (fields a version lacks take their
// defaults: arc fine and step from 29, userShort 7, userInt1 8, shapeKind 14,
// interior and mark 15, userInt4 18, userInt2 20, userInt3 23, userInt6 31,
// contours 12) and the old layout without count header (a tag-3 composite
// flag at position 1, values taken without tag checks, every attribute 0, no
// contours). userInt5, drawFlags, referencePoint, the translation fields and
// the system cache are never saved.
//
// Editing: handles with shape-keeping moves for the special primitives
// (ModObjectHandles.cpp, ModObjectMoveHandle.cpp, ModObjectShapes.cpp), and
// the modification edit that shows modification parameters in global
// coordinates (ModObjectEdit.cpp).
//
// Ownership: the object owns its children, definition, contours,
// secondServer, lcsCache and editLock; the servers own their members; nodes
// and edges are values. Not synchronised: one thread at a time; only a
// modification edit takes the process-wide modeller lock.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/Arc2D.h"
#include "geometry/Point3D.h"
#include "geometry/Segment3D.h"
#include "modeller/kernel/DefEdge.h"
#include "modeller/kernel/MTrans.h"
#include "modeller/kernel/M_ObjEditable.h"
#include "modeller/kernel/Mod.h"
#include "modeller/kernel/ModContour.h"
#include "modeller/kernel/ModDataset.h"
#include "modeller/kernel/ModLCS.h"
#include "modeller/kernel/ModObjectAccessLock.h"
#include "modeller/kernel/ModObjectDef.h"
#include "modeller/kernel/ModObjectServices.h"
#include "modeller/objects/ModServer.h"
#include "modeller/objects/ModSweeps.h"

class DefAcisObject;
class RMarkerView;

// Primitive shape codes of shapeKind (assigned by the owner; 0 and every
// other value: no special shape).
namespace ModShapeKind {
inline constexpr std::int32_t Sector = 1;
inline constexpr std::int32_t Box = 3;
inline constexpr std::int32_t Frustum = 4;
inline constexpr std::int32_t Cylinder = 5;
inline constexpr std::int32_t Parallelogram = 6;
inline constexpr std::int32_t Sphere = 7;
inline constexpr std::int32_t UprightQuad = 8;
}  // namespace ModShapeKind

// |length(b - a) - length(d - c)| below the geometric tolerance.
bool SameLength(const Point3D& a, const Point3D& b, const Point3D& c, const Point3D& d);
// b - a runs along the z axis (its length and |z| differ by less than the
// tolerance).
bool IsAlongZ(const Point3D& a, const Point3D& b);
// b - a is level (|z| below the tolerance).
bool IsLevel(const Point3D& a, const Point3D& b);

class ModObject : public Mod, public M_ObjEditable, public ModModifiedObject {
 public:
  // A composite without children: empty servers and lists, kind 15,
  // drawFlags 3, the dataset's int1 0.
  ModObject();
  // Deletes the children, the definition, secondServer, lcsCache, editLock
  // (leaving the modeller lock if an edit is still open) and the contours,
  // in that order.
  ~ModObject() override;
  ModObject(const ModObject&) = delete;
  ModObject& operator=(const ModObject&) = delete;

  // ---- Mod ----
  std::int32_t GetKind() const override { return kind; }
  // The modification server's TransformObject (InverseTransformObject).
  std::unique_ptr<M_ObjEditable> TransformObject(M_ObjEditable* object) override;
  std::unique_ptr<M_ObjEditable> InverseTransformObject(M_ObjEditable* object) override;
  // p through GetOperationLCS(-1, -2)'s forward map, the modification
  // server's TransformPoint (InverseTransformPoint) and the system's inverse
  // map.
  Point3D TransformPoint(const Point3D& p) override;
  Point3D InverseTransformPoint(const Point3D& p) override;
  // KeepsShape(1), KeepsShape(0).
  bool KeepsShapeInPlane() override { return KeepsShape(1) != 0; }
  bool KeepsShapeInSpace() override { return KeepsShape(0) != 0; }
  // The block of the current version (see above).
  std::vector<ModItem> Save() override;
  // Reads a block of any version up to 33 at (items, start), replacing what
  // the object held: the items consumed; -1 (object unchanged) for a version
  // above 33 and for truncated, damaged or too deeply nested items, a child
  // or nested record that is refused included; 0 (object unchanged) when a
  // server block holds another kind of object. The format version of the
  // block is in force while its records are read and restored afterwards.
  std::int32_t Load(const ModItemSpan& items, std::int32_t start) override;
  // Into another ModObject only (0 otherwise): kind and referencePoint;
  // clones of the children appended; the definition replaced by a clone;
  // unless flag is 1 the servers copied into the target's (members appended)
  // and the edges and nodes replaced by copies; arcDivision, the two records
  // and the owner's attributes (userInt5 too, drawFlags not); the target's
  // translation fields cleared; clones of the contours (null entries kept)
  // appended. The flag goes on to every nested Clone, so flag 1 gives a
  // shape-only copy. 1 when copied.
  std::int32_t CopyTo(Mod* target, std::int32_t flag) override;
  std::unique_ptr<Mod> Clone(std::int32_t flag) override;

  // ---- Further object operations ----
  // A new MTransVector3 of the recorded translation, or null when none is
  // recorded.
  std::unique_ptr<MTransVector3> GetTranslation() const;
  // Primitive: the definition's answer for arcDivision; composite: any
  // child's.
  bool HasFlaggedSegments();
  std::int32_t GetAuxCount() const { return 0; }
  void* GetAux(std::int32_t /*i*/) const { return nullptr; }
  std::int32_t GetAux2Count() const { return 0; }
  void* GetAux2(std::int32_t /*i*/) const { return nullptr; }
  std::int32_t GetContourCount();
  ModContour* GetContour(std::int32_t i);
  std::int32_t GetOutlineCount();
  ModContour* GetOutline(std::int32_t i);
  std::int32_t GetSubobjectCount();
  void* GetSubobject(std::int32_t i);
  std::int32_t GetPointCount();
  std::int32_t GetHandleCount();
  // Primitive: the definition's Rebuild; composite: every child's.
  void Rebuild();
  std::int32_t GetEdgeCount();
  DefEdge* GetEdge(std::int32_t i);
  std::int32_t GetAllEdgeCount();
  DefEdge* GetAllEdge(std::int32_t i);
  // The definition when it is a host definition, else null.
  DefAcisObject* GetAcisDefinition() const;
  // Primitive: the definition's collections; composite: the children's
  // (CollectSegments gathers the children's edge segments, CollectPoints
  // their CollectPoints).
  void CollectElementPolygons(std::vector<std::vector<Point3D>>& polygons);
  void CollectSegments(std::vector<Segment3D>& segments);
  void CollectPoints(std::vector<Point3D>& points);
  // The node points (composite: every child's).
  void CollectNodePoints(std::vector<Point3D>& points);
  // A segment per consecutive pair of points of every edge (composite: every
  // child's).
  void CollectEdgeSegments(std::vector<Segment3D>& segments);

  // ---- Drawing and handles (ModObjectHandles.cpp) ----
  // Rediscretises, then draws into the first argument that is an RView (else
  // the second): with drawFlags bit 1 every edge segment whose two ends are
  // shown, as a line of style 2; with bit 0 a point cross at every node (when
  // the view offers markers). Without a view nothing.
  void Draw(RZoom3* zoom, RPix* pix, void* argument) override;
  // False; nothing written.
  bool GetBoundingBox(Point3D* min, Point3D* max) override;
  // 0.0.
  double ScreenDistanceSquared(RZoom3* view, const ScreenPoint& point) override;
  // The handle at the cursor, advancing it; null (the cursor unchanged where
  // a shape's computed handle does not exist) past the handles. A composite
  // answers its children's handles in turn (referencePoint keeps the last one
  // mapped through the composite's modifications). A primitive in force as a
  // special shape (see GetHandleMode) adds computed handles: the top of a
  // cylinder (4-7), frustum (4-7, a cone only 4) or box (8-11, its top centre
  // 13), the centre of a parallelogram (8), sphere (3) or box base (12);
  // they are written into the definition's point list (grown to at least
  // four entries first) or into referencePoint. A definition without handles
  // offers its anchor point (ComputeAnchorPoint) as handle 0 and makes the
  // object not editable. A host definition with edges offers the edges' end
  // nodes (copied into one process-wide point).
  Point3D* NextPoint(PointCursor& cursor) override;
  // The handle's mode: 0 composite or plain; 1 a circle's handles 0-3, a
  // cylinder's 4-6, a sphere's, a frustum's but 7; 4 a cylinder's 7, a
  // frustum's 7 (a cone's 4), a box's 8-11 and 13; 3 a parallelogram's or
  // box's 0 and 1; 2 their 2 and 3. A typed value is read as a radius for
  // mode 1, an extrusion length for mode 4 and a side length for 2 and 3.
  std::int32_t GetHandleMode(std::int32_t i) override;
  // Composite: the children's NextHandle, walked with their GetPointCount;
  // past the last child null (the cursor advances). Primitive: the
  // definition's point at the cursor, or null without advancing past its
  // GetPointCount.
  Point3D* NextHandle(PointCursor& cursor) override;
  // For a contour or polyline definition: an edit edge (i, i + 1) for every
  // line segment i (the last to 0 when closed); arcs give none. Appended to
  // the edit-edge list.
  void BuildEdgeList() override;
  // The editable part of Clone(0), owned by the caller.
  std::unique_ptr<M_ObjEditable> CloneForEdit() override;
  // Looks for a point of the object visible in the view (null: every point
  // is visible): the centroid of the first element of the object's first
  // contour (its second child when it has one) or outline whose nodes are
  // all visible, else, for an outline, its first node when visible; for a
  // host definition its node data. A point found becomes the definition's
  // point-list entry 0 (appended when the list is empty) and out. 1 when
  // found.
  std::int32_t ComputeAnchorPoint(Point3D& out, RZoom3* view);
  // 1 without a marker view; else the view's IsInWindow of p's view position.
  std::int32_t IsPointVisible(const Point3D& p, RMarkerView* view);

  // ---- Handle moving (ModObjectMoveHandle.cpp) ----
  // Moves handle i (as NextPoint counts) by d, keeping the shape: a circle's
  // radius or centre, a sector, a cylinder's or box's height, a sphere, a
  // frustum's top, a parallelogram's or box's corners and edges; other
  // planar outlines in a vertical plane move the handles that share a wall
  // coordinate together; else the handle moves alone. Then Rebuild and
  // Discretize. True; a handle that does not exist on an outline that is no
  // vertical plane gives the inherited constrained move of 2 d.
  bool MoveHandle(std::int32_t i, const Point3D& d) override;
  // Sets a typed value for handle i: a radius, an extrusion length or a side
  // length by the handle's mode. False when the handle does not exist, |x| is
  // not above the tolerance, the object is a composite or no rule applies.
  bool MoveHandleBy(std::int32_t i, double x) override;
  // Moves corner a of the parallelogram a, b, c, e (b and e its neighbours, c
  // opposite) to a + d keeping the sides' directions; the out-of-plane part
  // of d lifts all four. 1 when moved; 0 (nothing changed) for a degenerate
  // frame or when two corners would come within the tolerance.
  std::int32_t MoveParallelogramCorner(Point3D& a, Point3D& b, Point3D& c, Point3D& e, const Point3D& d);
  // Moves the edge a-b by the in-plane part of d; the opposite edge c-e
  // follows along the edge direction; all four take the out-of-plane part.
  // 1 when moved; 0 as above.
  std::int32_t MoveParallelogramEdge(Point3D& a, Point3D& b, Point3D& c, Point3D& e, const Point3D& d);
  // For a contour or polyline definition of more than 3 segments whose
  // points lie in a vertical plane: lcs becomes that plane's frame (y up, z
  // along the normal); 1. Else 0 (lcs untouched).
  std::int32_t FitPlanarLcs(ModLCS& lcs);

  // ---- Modification edit (ModObjectEdit.cpp) ----
  // Takes the modeller lock (reason 13, held in editLock), keeps a copy of
  // the modification server in secondServer, empties the systems caches when
  // clearCaches is set, and converts every modification's parameters (and
  // its sub-operations') from local to global coordinates. False (nothing
  // done) when an edit is already open.
  bool BeginModificationEdit(std::int32_t clearCaches);
  // Drops secondServer, empties the caches when clearCaches is set, converts
  // the parameters back (last modification first) and leaves the lock.
  // Nothing but the answer when no edit is open. Returns the object.
  ModObject* EndModificationEdit(std::int32_t clearCaches);
  // Converts the parameters of modification i (with its sub-operations when
  // withSubOperations is set) to local (toLocal set) or global coordinates,
  // in the system after modification i - 1 (sub-operation j in the system
  // after sub-operation j - 1). Points map as points (a lathe's and an axis
  // rotation's axis points, a scaling's centre), vectors as the difference
  // of two mapped points (an extrusion's direction, a path sweep's segments,
  // a translation's vector, a node displacement's vectors).
  void ConvertModification(std::int32_t i, std::int32_t withSubOperations, std::int32_t toLocal);
  void ConvertModificationToGlobal(std::int32_t i, std::int32_t withSubOperations) {
    ConvertModification(i, withSubOperations, 0);
  }
  void ConvertModificationToLocal(std::int32_t i, std::int32_t withSubOperations) {
    ConvertModification(i, withSubOperations, 1);
  }
  void ConvertModificationOperation(std::int32_t i, std::int32_t j, std::int32_t toLocal);
  // Empties the system caches of every modification and of its references.
  void ClearModificationCaches();
  bool IsEditOpen() const { return editLock != nullptr; }

  // A modification edit for a scope: opened by the constructor unless one is
  // open already, and then ended by the destructor with the same flag.
  class EditScope {
   public:
    EditScope(ModObject& o, std::int32_t clearCaches)
        : object_(o), flag_(clearCaches), opened_(o.BeginModificationEdit(clearCaches)) {}
    ~EditScope() {
      if (opened_) object_.EndModificationEdit(flag_);
    }
    EditScope(const EditScope&) = delete;
    EditScope& operator=(const EditScope&) = delete;

   private:
    ModObject& object_;
    std::int32_t flag_;
    bool opened_;
  };

  // ---- Primitive shapes (ModObjectShapes.cpp) ----
  // Whether the definition and modifications have the structure of a shape
  // (a host definition answers by its primitive code alone; a composite 0):
  // a sector (contour of an arc and two lines, the last line's point the
  // arc's centre), a circular segment (an arc and a line), a parallelogram
  // (four lines of opposite sides of equal length), a box (that with one
  // extrusion), a cylinder (a circle with one extrusion), a frustum (that
  // with one scaling sub-operation), a sphere (a half-disc profile lathed by
  // a full turn), an upright quadrilateral (four lines, two of them vertical
  // and one level).
  std::int32_t IsSector();
  std::int32_t IsCircularSegment();
  std::int32_t IsParallelogram();
  std::int32_t IsBox();
  std::int32_t IsCylinder();
  std::int32_t IsFrustum();
  std::int32_t IsSphere();
  std::int32_t IsUprightQuad();
  // The test of shape code k (ModShapeKind); 0 for any other code.
  std::int32_t IsShape(std::int32_t k);
  // shapeKind is k and its test answers 1, the definition being no host
  // definition: the shape's special handles are in force.
  bool ShapeInForce(std::int32_t k);

  // ---- What the kernel's operation systems use ----
  std::int32_t GetModificationCount() override { return modifications.GetMemberCount(); }
  ModModificationAccess* GetModification(std::int32_t i) override;
  // The operation of sub-operation j of modification i in the modification
  // server (useSecond 0) or secondServer (1): null when the modification,
  // j or the reference's operation does not exist.
  ModOperation* GetModificationOperation(std::int32_t i, std::int32_t j, std::int32_t useSecond) override;
  // A new ModEditLCS whose points are the images of (0, 0, 0), (1, 0, 0),
  // (0, 1, 0), (0, 0, 1) under GetOperationLCS(-1, -2)'s inverse map.
  std::unique_ptr<M_ObjEditable> NewEditLCS() override;
  // The points of an object outline; null for any other editable.
  const std::vector<Point3D>* OutlinePoints(M_ObjEditable* editable) override;
  // A new ModBufferedObjectOutline holding x, this object's handle points
  // (NextHandle from cursor 0) and no segments; the caller owns it.
  std::unique_ptr<M_ObjEditable> NewBufferedOutline(double x) override;

  // ---- Structure ----
  bool IsComposite() const { return !definition; }
  std::int32_t GetChildCount() const { return static_cast<std::int32_t>(children.size()); }
  // Child i (0 <= i < GetChildCount()).
  ModObject* GetChild(std::int32_t i) const { return children[static_cast<std::size_t>(i)].get(); }
  // Appends a child; the object owns it. A null child is not added.
  void AddChild(std::unique_ptr<ModObject> child);
  // Deletes child i (nothing out of range).
  void RemoveChild(std::int32_t i);
  void DeleteChildren() { children.clear(); }
  ModServer& GetModificationServer() { return modifications; }
  ModServer* GetSecondServer() const { return secondServer.get(); }
  ModRefServer& GetReferenceServer() { return references; }
  // Member i of the modification server (useSecond 0) or secondServer (1);
  // i < 0 the last member; null when the server or the member is missing.
  ModModification* GetModification(std::int32_t i, std::int32_t useSecond);
  ArcDivision* GetArcDivision() { return &arcDivision; }
  void SetArcDivision(const ArcDivision& a) { arcDivision = a; }

  // The object's system after modification i and its sub-operation j. For
  // i = -1: the definition's system (primitive), the first child's (a
  // composite with children) or a process-wide identity (none). Otherwise a
  // new ModOperationLCS for (this, i, j) at parameter 1, kept in lcsCache in
  // place of the previous one (i < 0 is the last modification, j = -2 its
  // last sub-operation). Not owned by the caller; valid until the next such
  // call or the object's end.
  ModLCS* GetOperationLCS(std::int32_t i, std::int32_t j);
  // 1 when the object's definitions (every child's that has one) are
  // polylines or contours; else 0 as soon as a modification or one of its
  // reference operations answers 0 to KeepsShapeInPlane (inPlane non-zero)
  // or KeepsShapeInSpace; else 1.
  std::int32_t KeepsShape(std::int32_t inPlane);
  // Rebuilds nodes and edges from the shape (composite: every child's own),
  // empties the reference server's lists; each new edge j that the previous
  // list also had keeps that edge's property record.
  void Discretize();
  // With trackTranslation on: records v (hasTranslation when |v| exceeds the
  // geometric tolerance). Otherwise nothing.
  void SetTranslation(const Point3D& v);
  // 1 when the dataset's int1 and the contour count are non-zero or there
  // are sub-objects; else the modification count.
  std::int32_t HasContent();
  // mark, or any modification's flag1.
  bool IsMarked() const;
  // A clone with the modifications applied (primitive: TransformObject of
  // this object; composite: children replaced by their transformed copies);
  // null when the result is not an object. Caller owns it.
  std::unique_ptr<ModObject> NewTransformedCopy();
  std::unique_ptr<ModObject> NewInverseTransformedCopy();

  // ---- Data ----
  std::int32_t trackTranslation = 0;  // no operation sets it
  std::int32_t hasTranslation = 0;
  Point3D translation;
  ArcDivision arcDivision;
  std::int32_t kind = ModKind::Object;
  ModServer modifications;
  std::unique_ptr<ModServer> secondServer;  // the parameters as they were when an edit began
  ModRefServer references;
  std::vector<std::unique_ptr<ModObject>> children;
  std::unique_ptr<ModObjectDef> definition;           // null: a composite
  std::vector<std::unique_ptr<ModContour>> contours;  // entries may be null
  std::vector<DefEdgeNode> nodes;
  std::vector<DefEdge> edges;
  Point3D referencePoint;  // storage of computed handles; copied, not saved
  DefObjectDataset dataset;
  std::unique_ptr<ModOperationLCS> lcsCache;
  std::int16_t userShort = 0;
  std::int32_t userInt1 = 0;
  std::int32_t userInt2 = 0;
  std::int32_t userInt3 = 0;
  std::int32_t shapeKind = 0;                                // primitive shape code assigned by the owner
  std::unique_ptr<ModObjectAccessCriticalStarter> editLock;  // held during a modification edit
  DefInteriorDataset interior;
  std::int32_t mark = 0;
  std::int32_t userInt4 = 0;
  std::int32_t userInt5 = 0;   // copied, not saved
  std::int32_t drawFlags = 3;  // bit 0 nodes, bit 1 edges; neither saved nor copied
  std::int32_t userInt6 = 0;

 private:
  // The transformed copies of NewTransformedCopy (inverse when inverse).
  std::unique_ptr<ModObject> NewMappedCopy(bool inverse);
  // Reads the block (see Load); the caller restores the format version.
  std::int32_t LoadBlock(const ModItemSpan& items, std::int32_t start);
  // Converts the parameters of a modification or sub-operation with the
  // system's forward (toLocal) or inverse map.
  static void ConvertParameters(Mod* m, ModLCS& lcs, bool toLocal);
  // The definition's point list with at least four entries.
  std::vector<Point3D>& GrownPointList();
  // The direction of the only extrusion (modification 0), read inside an
  // edit; false when there is none.
  bool ReadExtrusionInEdit(Point3D& v, std::int32_t clearCaches);
  // The extrusion of modification 0, or null.
  ModExtrusion* FirstExtrusion();
  // The scaling of the extrusion's only reference, or null.
  ModScale* FrustumScale();
  // The first four segment points of a contour definition (null entries when
  // absent).
  std::array<Point3D*, 4> ContourCorners();
  // The steps of MoveHandle (ModObjectMoveHandle.cpp): the shape rules, the
  // planar rule in the fitted frame l, and the many-segment planar rule.
  bool MoveByShapeRule(std::int32_t i, Point3D* h, const Point3D& d);
  bool MoveInPlanarFrame(std::int32_t i, Point3D* h, const Point3D& d, ModLCS& l);
  // Sphere (a profile of a line and an arc): moves the profile's points 0 to
  // 2 onto the sphere of radius r about the middle of the line (nothing when
  // r is not above the tolerance), then aims the lathe along the line as it
  // was before.
  void ResizeSphere(double r);
  void LevelManySegmentOutline(Point3D* h, const Point3D& d);
};
