// The module's automation interfaces, their identifiers and the class ids.
//
// Each interface's methods are listed once, in virtual-table order, by an
// X-macro list VK_<INTERFACE>_METHODS(X), where X(name, (parameters)) is
// invoked per method. The list declares the pure virtual methods below and also
// builds the late-bound dispatch table and the type library (ZarpDispatchTables.cpp),
// so the early-bound order, the dispatch ids and the ".tlb" never disagree.
//
// Parameter types: LONG is a 32-bit int; out parameters are pointers the
// method writes; BSTR out parameters receive a new string the caller frees;
// VARIANT_BOOL is -1 (true) or 0 (false). The archive is an in-process CArchive
// (not owned); the model, mesh and analysis objects pass each other in-process
// interface pointers, and each holds one counted reference on every object
// linked to it (a model and a mesh linked both ways hold each other until
// the host links null on one side).
//
// Dispatch ids follow list order from 1 (IZarpModel2D, IZarpMesh2D and
// IZarpFem2D start with the inherited Serialize); a get_/put_ pair shares one id
// and is the property named without the prefix.
//
// Type library LIBID_VASKERINLib, "VASKERINLib", version 2.0: IZarpModel2D,
// IZarpSerializable, IZarpMesh2D and IZarpFem2D at 2.0, IZarpVersion at 1.0.
#pragma once

#include "platform/ComTypes.h"
#include "platform/Dispatch.h"
#include "platform/DispatchTable.h"
#include "platform/TypeLibrary.h"
#include "platform/Unknown.h"
#include "platform/Variant.h"

// CArchive appears here only as a pointer parameter of Serialize, so an incomplete declaration is
// enough. Code that calls the archive's methods, such as IsStoring, needs the full class from its
// own header.
class CArchive;
// Declared as struct to match the definition below. Declaring one with class and defining it with
// struct draws a mismatch warning on some compilers and a different mangled name on others.
struct IZarpModel2D;
// Needed before IZarpModel2D is defined. The model's list names IZarpMesh2D* in SetLinkedMesh, and
// that list expands inside IZarpModel2D, ahead of the mesh interface's own definition. An
// incomplete type is enough because only a pointer to it is passed.
struct IZarpMesh2D;

// Identifiers, fixed once.
inline constexpr GUID LIBID_VASKERINLib{0x4B104260, 0x4B13, 0x4259, {0x85, 0xDF, 0xCB, 0x3B, 0x19, 0xCE, 0x36, 0x6F}};
// Declared inline constexpr, so every translation unit sees one object at one address. InterfaceId
// below stores &IID_IZarpSerializable, and that pointer is the same wherever the header is
// included.
inline constexpr IID IID_IZarpSerializable{0x38880F2F, 0x3D7A, 0x4B89, {0xAA, 0x03, 0x88, 0x51, 0x88, 0xCF, 0x7A, 0x4C}};
// Identifier of the model interface. InterfaceId<IZarpModel2D> points at it, which gives
// late-bound calls to the mesh's and the analysis's SetModel an id for their interface-pointer
// argument.
inline constexpr IID IID_IZarpModel2D{0xFA6FD0A8, 0xB216, 0x4196, {0x88, 0xC5, 0xC1, 0x3C, 0xBA, 0x90, 0x70, 0x54}};
// Identifier of the version interface, the one interface here that does not inherit Serialize. Its
// dispatch ids therefore begin with IsVersionAtLeast at 1.
inline constexpr IID IID_IZarpVersion{0x9CCC1C04, 0x4389, 0x4697, {0x9E, 0xB5, 0x23, 0x70, 0xF6, 0x82, 0x03, 0x0B}};
// Identifier of the mesh interface. InterfaceId<IZarpMesh2D> points at it for the model's
// SetLinkedMesh and the analysis's SetMesh, whose parameters are IZarpMesh2D pointers.
inline constexpr IID IID_IZarpMesh2D{0xA2B96A62, 0x443D, 0x423C, {0xB1, 0x7A, 0xEB, 0x96, 0x84, 0x35, 0x21, 0xAE}};
// Identifier of the analysis interface. Like the others, it must stay equal to the one the type
// library describes, or a host that looked it up there asks for an interface the object does not
// recognise.
inline constexpr IID IID_IZarpFem2D{0x2F6B9D2A, 0xEE9C, 0x494A, {0xAF, 0x7C, 0x7F, 0x64, 0x8E, 0xAC, 0xC1, 0x23}};
// Class id of the creatable model object, whose interfaces are IZarpModel2D and, through it,
// IZarpSerializable.
inline constexpr CLSID CLSID_ZarpModel2D{0x15DC25F9, 0xCBB6, 0x4F4E, {0xBB, 0x29, 0x54, 0xEE, 0x31, 0xF3, 0xC4, 0x85}};
// Class id of the mesh object. A host creates the mesh under this id, then links it to a model
// through SetModel and, from the model's side, SetLinkedMesh.
inline constexpr CLSID CLSID_ZarpMesh2D{0x7FCD4845, 0xE9C9, 0x4DB2, {0xB0, 0x53, 0x0D, 0x1E, 0x7A, 0x59, 0xEE, 0xC4}};
// Class id of the analysis object. No class id for IZarpVersion is declared here, so a host
// reaches that interface only through an object created under one of these three.
inline constexpr CLSID CLSID_ZarpFem2D{0x3EA0F489, 0x2CCC, 0x4A74, {0x9B, 0xF9, 0x95, 0xBA, 0x19, 0xB5, 0x9C, 0x99}};

// ---------------------------------------------------------------------------
// IZarpSerializable: saves or restores the object through the host's archive
// (direction from archive->IsStoring()).
#define VK_IZARPSERIALIZABLE_METHODS(X) \
  X(Serialize, (CArchive * archive))

// IZarpModel2D: the structural model (derives from IZarpSerializable).
#define VK_IZARPMODEL2D_METHODS(X)                                                                  \
  X(BeginContour, (VARIANT_BOOL * ok))                                                              \
  X(EndContour, (LONG * id))                                                                        \
  X(BeginHole, (VARIANT_BOOL * ok))                                                                 \
  X(EndHole, (LONG * id))                                                                           \
  X(AddContourPoint, (double x, double y, LONG* nodeId))                                            \
  X(SetNodeSupport, (LONG node, VARIANT_BOOL f1, VARIANT_BOOL f2, VARIANT_BOOL f3, VARIANT_BOOL f4, \
                     VARIANT_BOOL f5, VARIANT_BOOL f6, VARIANT_BOOL* ok))                            \
  X(AddNodeLoad, (LONG node, BSTR loadCase, double v1, double v2, double v3, double v4, double v5,  \
                  double v6, LONG* loadId, VARIANT_BOOL* ok))                                       \
  X(SetEdgeSupport, (LONG edge, VARIANT_BOOL globalAxes, VARIANT_BOOL f1, VARIANT_BOOL f2,          \
                     VARIANT_BOOL f3, VARIANT_BOOL f4, VARIANT_BOOL f5, VARIANT_BOOL f6,            \
                     VARIANT_BOOL* ok))                                                             \
  X(AddEdgeLoad, (LONG edge, BSTR loadCase, VARIANT_BOOL globalAxes, double start, double end,      \
                  double s1, double s2, double s3, double s4, double s5, double s6, double e1,       \
                  double e2, double e3, double e4, double e5, double e6, LONG* loadId,              \
                  VARIANT_BOOL* ok))                                                                \
  X(Clear, ())                                                                                      \
  X(SetDefaultMaterial, (BSTR name, double E, double nu, double third, VARIANT_BOOL* ok))           \
  X(get_DefaultThickness, (double* t))                                                              \
  X(put_DefaultThickness, (double t))                                                               \
  X(GetContourCount, (LONG * n))                                                                    \
  X(GetHoleCount, (LONG * n))                                                                       \
  X(GetEdgeCount, (LONG * n))                                                                       \
  X(GetNodeCount, (LONG * n))                                                                       \
  X(GetNode, (LONG node, double* x, double* y, VARIANT_BOOL* ok))                                   \
  X(GetEdge, (LONG edge, LONG* node1, LONG* node2, VARIANT_BOOL* isArc, VARIANT_BOOL* ok))          \
  X(GetContour, (LONG contour, LONG* nodeCount, LONG* edgeCount, VARIANT_BOOL* ok))                 \
  X(GetContourNode, (LONG contour, LONG i, LONG* node, VARIANT_BOOL* ok))                           \
  X(GetContourEdge, (LONG contour, LONG i, LONG* edge, VARIANT_BOOL* ok))                           \
  X(GetHole, (LONG hole, LONG* nodeCount, LONG* edgeCount, VARIANT_BOOL* ok))                       \
  X(GetHoleNode, (LONG hole, LONG i, LONG* node, VARIANT_BOOL* ok))                                 \
  X(GetHoleEdge, (LONG hole, LONG i, LONG* edge, VARIANT_BOOL* ok))                                 \
  X(GetNodeLoadCount, (LONG * n))                                                                   \
  X(GetEdgeLoadCount, (LONG * n))                                                                   \
  X(DeleteContour, (LONG contour, VARIANT_BOOL* ok))                                                \
  X(DeleteHole, (LONG hole, VARIANT_BOOL* ok))                                                      \
  X(DeleteNode, (LONG node, VARIANT_BOOL* ok))                                                      \
  X(GetEdgeSupportCount, (LONG * n))                                                                \
  X(GetNodeSupportCount, (LONG * n))                                                                \
  X(ResetNodeSupports, ())                                                                          \
  X(NextNodeSupport, (LONG * node, VARIANT_BOOL* f1, VARIANT_BOOL* f2, VARIANT_BOOL* f3,            \
                      VARIANT_BOOL* f4, VARIANT_BOOL* f5, VARIANT_BOOL* f6, VARIANT_BOOL* ok))      \
  X(GetNodeSupport, (LONG node, VARIANT_BOOL* f1, VARIANT_BOOL* f2, VARIANT_BOOL* f3,               \
                     VARIANT_BOOL* f4, VARIANT_BOOL* f5, VARIANT_BOOL* f6, VARIANT_BOOL* ok))       \
  X(ResetNodeLoads, ())                                                                             \
  X(NextNodeLoad, (LONG * loadId, LONG* node, BSTR* loadCase, double* v1, double* v2, double* v3,   \
                   double* v4, double* v5, double* v6, VARIANT_BOOL* ok))                           \
  X(ResetEdgeSupports, ())                                                                          \
  X(NextEdgeSupport, (LONG * edge, VARIANT_BOOL* globalAxes, VARIANT_BOOL* f1, VARIANT_BOOL* f2,    \
                      VARIANT_BOOL* f3, VARIANT_BOOL* f4, VARIANT_BOOL* f5, VARIANT_BOOL* f6,       \
                      VARIANT_BOOL* ok))                                                            \
  X(GetEdgeSupport, (LONG edge, VARIANT_BOOL* globalAxes, VARIANT_BOOL* f1, VARIANT_BOOL* f2,       \
                     VARIANT_BOOL* f3, VARIANT_BOOL* f4, VARIANT_BOOL* f5, VARIANT_BOOL* f6,        \
                     VARIANT_BOOL* ok))                                                             \
  X(ResetEdgeLoads, ())                                                                             \
  X(NextEdgeLoad, (LONG * loadId, LONG* edge, BSTR* loadCase, VARIANT_BOOL* globalAxes,             \
                   double* start, double* end, double* s1, double* s2, double* s3, double* s4,      \
                   double* s5, double* s6, double* e1, double* e2, double* e3, double* e4,          \
                   double* e5, double* e6, VARIANT_BOOL* ok))                                       \
  X(DeleteNodeSupport, (LONG node, VARIANT_BOOL* ok))                                               \
  X(DeleteEdgeSupport, (LONG edge, VARIANT_BOOL* ok))                                               \
  X(DeleteNodeLoad, (LONG loadId, VARIANT_BOOL* ok))                                                \
  X(DeleteEdgeLoad, (LONG loadId, VARIANT_BOOL* ok))                                                \
  X(SetNodeMeshSize, (LONG node, double size, VARIANT_BOOL* ok))                                    \
  X(GetNodeMeshSizeCount, (LONG * n))                                                               \
  X(ResetNodeMeshSizes, ())                                                                         \
  X(NextNodeMeshSize, (LONG * node, double* size, VARIANT_BOOL* ok))                                \
  X(DeleteNodeMeshSize, (LONG node, VARIANT_BOOL* ok))                                              \
  X(GetLoadCaseCount, (LONG * n))                                                                   \
  X(ResetLoadCases, ())                                                                             \
  X(NextLoadCase, (BSTR * name, VARIANT_BOOL* ok))                                                  \
  X(DeleteNodeLoadsOfCase, (LONG node, BSTR loadCase, VARIANT_BOOL* ok))                            \
  X(DeleteEdgeLoadsOfCase, (LONG edge, BSTR loadCase, VARIANT_BOOL* ok))                            \
  X(SetLinkedMesh, (IZarpMesh2D * mesh))                                                            \
  X(AddEdge, (LONG node1, LONG node2, VARIANT_BOOL* ok))                                            \
  X(GetDefaultMaterial, (BSTR * name, double* E, double* nu, double* third, VARIANT_BOOL* ok))      \
  X(NodeExists, (LONG node, VARIANT_BOOL* exists))                                                  \
  X(EdgeExists, (LONG edge, VARIANT_BOOL* exists))                                                  \
  X(ContourExists, (LONG contour, VARIANT_BOOL* exists))                                            \
  X(HoleExists, (LONG hole, VARIANT_BOOL* exists))                                                  \
  X(SetContourMaterial, (LONG contour, BSTR name, double E, double nu, double third,                \
                         VARIANT_BOOL* ok))                                                         \
  X(SetContourThickness, (LONG contour, double t, VARIANT_BOOL* ok))                                \
  X(GetContourMaterial, (LONG contour, BSTR* name, double* E, double* nu, double* third,            \
                         VARIANT_BOOL* ok))                                                         \
  X(GetContourThickness, (LONG contour, double* t, VARIANT_BOOL* ok))                               \
  X(AddContourLoad, (LONG contour, LONG startIndex, BSTR loadCase, double c1, double c2, double c3, \
                     double c4, double c5, double c6, double c7, double c8, double c9, double c10,  \
                     double c11, double c12, double c13, double c14, double c15, double c16,        \
                     double c17, double c18, LONG* loadId, VARIANT_BOOL* ok))                       \
  X(GetContourLoadCount, (LONG * n))                                                                \
  X(DeleteContourLoad, (LONG loadId, VARIANT_BOOL* ok))                                             \
  X(DeleteContourLoadsOfCase, (LONG contour, BSTR loadCase, VARIANT_BOOL* ok))                      \
  X(ResetContourLoads, ())                                                                          \
  X(NextContourLoad, (LONG * loadId, LONG* contour, LONG* startIndex, BSTR* loadCase, double* c1,   \
                      double* c2, double* c3, double* c4, double* c5, double* c6, double* c7,       \
                      double* c8, double* c9, double* c10, double* c11, double* c12, double* c13,   \
                      double* c14, double* c15, double* c16, double* c17, double* c18,              \
                      VARIANT_BOOL* ok))                                                            \
  X(FindContourAt, (double x, double y, LONG* contour, VARIANT_BOOL* found))                        \
  X(FindHoleAt, (double x, double y, LONG* hole, VARIANT_BOOL* found))                              \
  X(FindNearestEdge, (double x, double y, LONG* edge, VARIANT_BOOL* found))                         \
  X(FindNearestNode, (double x, double y, LONG* node, VARIANT_BOOL* found))                         \
  X(SetEdgeArc, (LONG edge, double radius, double px, double py, VARIANT_BOOL* ok))                 \
  X(SetEdgeStraight, (LONG edge, VARIANT_BOOL* ok))                                                 \
  X(GetEdgeArc, (LONG edge, double* cx, double* cy, double* radius, double* startAngle,             \
                 double* endAngle, VARIANT_BOOL* flag, VARIANT_BOOL* ok))                           \
  X(GetEdgeMidpoint, (LONG edge, double* x, double* y, VARIANT_BOOL* ok))                           \
  X(ComputeArc, (LONG edge, double radius, double px, double py, double* cx, double* cy,            \
                 double* startAngle, double* endAngle, VARIANT_BOOL* flag, VARIANT_BOOL* ok))       \
  X(GetContourOutline, (LONG contour, VARIANT* outline, VARIANT_BOOL* ok))                          \
  X(GetHoleOutline, (LONG hole, VARIANT* outline, VARIANT_BOOL* ok))                                \
  X(ModifyNodeLoad, (LONG loadId, LONG node, BSTR loadCase, double v1, double v2, double v3,        \
                     double v4, double v5, double v6, VARIANT_BOOL* ok))                            \
  X(ModifyEdgeLoad, (LONG loadId, LONG edge, BSTR loadCase, VARIANT_BOOL globalAxes, double start,  \
                     double end, double s1, double s2, double s3, double s4, double s5, double s6,  \
                     double e1, double e2, double e3, double e4, double e5, double e6,              \
                     VARIANT_BOOL* ok))                                                             \
  X(ModifyContourLoad, (LONG loadId, LONG contour, LONG startIndex, BSTR loadCase, double c1,       \
                        double c2, double c3, double c4, double c5, double c6, double c7,           \
                        double c8, double c9, double c10, double c11, double c12, double c13,       \
                        double c14, double c15, double c16, double c17, double c18,                 \
                        VARIANT_BOOL* ok))                                                          \
  X(AddLoadCase, (BSTR name, VARIANT_BOOL* ok))                                                     \
  X(DeleteLoadCase, (BSTR name, VARIANT_BOOL* ok))                                                  \
  X(GetEdgeSubsegmentMidpoint, (LONG edge, double t1, double t2, double* x, double* y,              \
                                VARIANT_BOOL* ok))                                                  \
  X(RenameLoadCase, (BSTR oldName, BSTR newName, VARIANT_BOOL* ok))                                 \
  X(ResetNodes, ())                                                                                 \
  X(ResetEdges, ())                                                                                 \
  X(ResetContours, ())                                                                              \
  X(ResetHoles, ())                                                                                 \
  X(NextNode, (LONG * node, VARIANT_BOOL* ok))                                                      \
  X(NextEdge, (LONG * edge, VARIANT_BOOL* ok))                                                      \
  X(NextContour, (LONG * contour, VARIANT_BOOL* ok))                                                \
  X(NextHole, (LONG * hole, VARIANT_BOOL* ok))                                                      \
  X(GetNodeLoad, (LONG loadId, LONG* node, BSTR* loadCase, double* v1, double* v2, double* v3,      \
                  double* v4, double* v5, double* v6, VARIANT_BOOL* ok))                            \
  X(GetEdgeLoad, (LONG loadId, LONG* edge, BSTR* loadCase, VARIANT_BOOL* globalAxes, double* start, \
                  double* end, double* s1, double* s2, double* s3, double* s4, double* s5,          \
                  double* s6, double* e1, double* e2, double* e3, double* e4, double* e5,           \
                  double* e6, VARIANT_BOOL* ok))                                                    \
  X(GetContourLoad, (LONG loadId, LONG* contour, LONG* startIndex, BSTR* loadCase, double* c1,      \
                     double* c2, double* c3, double* c4, double* c5, double* c6, double* c7,        \
                     double* c8, double* c9, double* c10, double* c11, double* c12, double* c13,    \
                     double* c14, double* c15, double* c16, double* c17, double* c18,               \
                     VARIANT_BOOL* ok))                                                             \
  X(GetEdgeDirectionAt, (LONG edge, double t, double* tx, double* ty, double* nx, double* ny,       \
                         VARIANT_BOOL* ok))                                                         \
  X(IsPointInModel, (double x, double y, VARIANT_BOOL* inside))                                     \
  X(LoadCaseExists, (BSTR name, VARIANT_BOOL* exists))                                              \
  X(IsPointInContour, (LONG contour, double x, double y, VARIANT_BOOL* inside))                     \
  X(GetContourNodeIndex, (LONG contour, LONG node, LONG* index, VARIANT_BOOL* found))               \
  X(Validate, (VARIANT_BOOL * ok))                                                                  \
  X(AddEdgeChecked, (LONG node1, LONG node2, LONG* edge))                                           \
  X(MoveNode, (LONG node, double x, double y, VARIANT_BOOL* ok))                                    \
  X(DeleteEdge, (LONG edge, VARIANT_BOOL* ok))                                                      \
  X(IsNodeUnused, (LONG node, VARIANT_BOOL* result))                                                \
  X(FindEdge, (LONG node1, LONG node2, LONG* edge))                                                 \
  X(DefineMaterial, (BSTR name, double E, double G, double third, VARIANT_BOOL* ok))                \
  X(DefineSection, (BSTR name, double first, double second, VARIANT_BOOL* ok))                      \
  X(AssignEdgeMaterialSection, (LONG edge, BSTR material, BSTR section, VARIANT_BOOL* ok))          \
  X(RemoveEdgeAssignment, (LONG edge, VARIANT_BOOL* ok))                                            \
  X(ResetMaterials, ())                                                                             \
  X(NextMaterial, (BSTR * name, double* E, double* G, double* third, VARIANT_BOOL* ok))             \
  X(ResetSections, ())                                                                              \
  X(NextSection, (BSTR * name, double* first, double* second, VARIANT_BOOL* ok))                    \
  X(ResetEdgeAssignments, ())                                                                       \
  X(NextEdgeAssignment, (LONG * edge, BSTR* material, BSTR* section, VARIANT_BOOL* ok))             \
  X(GetMaterial, (BSTR name, double* E, double* G, double* third, VARIANT_BOOL* ok))                \
  X(GetSection, (BSTR name, double* first, double* second, VARIANT_BOOL* ok))                       \
  X(GetEdgeAssignment, (LONG edge, BSTR* material, BSTR* section, VARIANT_BOOL* ok))                \
  X(DefineMaterialNu, (BSTR name, double E, double nu, double third, VARIANT_BOOL* ok))             \
  X(get_ModelScale, (double* scale))                                                                \
  X(put_ModelScale, (double scale))

// IZarpVersion: the module version.
#define VK_IZARPVERSION_METHODS(X)                           \
  X(IsVersionAtLeast, (BSTR version, VARIANT_BOOL * result)) \
  X(GetVersion, (BSTR * version))

// IZarpMesh2D: the mesh object (derives from IZarpSerializable). Node and
// element indices count from 0; edge and contour ids are the model's.
#define VK_IZARPMESH2D_METHODS(X)                                                                \
  X(SetModel, (IZarpModel2D * model))                                                            \
  X(Clear, ())                                                                                   \
  X(GenerateMesh, (VARIANT_BOOL * ok))                                                           \
  X(GetNodeCount, (LONG * n))                                                                    \
  X(GetElementCount, (LONG * n))                                                                 \
  X(GetNode, (LONG index, double* x, double* y))                                                 \
  X(GetElement, (LONG index, LONG* isQuad, LONG* n1, LONG* n2, LONG* n3, LONG* n4))              \
  X(get_UseNodeMeshSizes, (VARIANT_BOOL * on))                                                   \
  X(put_UseNodeMeshSizes, (VARIANT_BOOL on))                                                     \
  X(UpdateMeshAttributes, ())                                                                    \
  X(GetContourElementListCount, (LONG * n))                                                      \
  X(GetContourElementCount, (LONG contour, LONG* n))                                             \
  X(GetContourElement, (LONG contour, LONG position, LONG* element))                             \
  X(GetEdgeNodeListCount, (LONG * n))                                                            \
  X(GetEdgeNodeCount, (LONG edge, LONG* n))                                                      \
  X(GetEdgeNode, (LONG edge, LONG position, LONG* node))                                         \
  X(get_BoundarySpacing, (double* spacing))                                                      \
  X(put_BoundarySpacing, (double spacing))                                                       \
  X(ResetContourElementLists, ())                                                                \
  X(ResetEdgeNodeLists, ())                                                                      \
  X(NextContourElementList, (LONG * contour, VARIANT_BOOL* ok))                                  \
  X(NextEdgeNodeList, (LONG * edge, VARIANT_BOOL* ok))                                           \
  X(get_ElementType, (LONG * type))                                                              \
  X(put_ElementType, (LONG type))                                                                \
  X(get_ElementSize, (double* size))                                                             \
  X(put_ElementSize, (double size))                                                              \
  X(GetNodeSupport, (LONG node, VARIANT_BOOL* f1, VARIANT_BOOL* f2, VARIANT_BOOL* f3,            \
                     VARIANT_BOOL* f4, VARIANT_BOOL* f5, VARIANT_BOOL* f6, VARIANT_BOOL* found)) \
  X(GetMeshNodeOfModelNode, (LONG modelNode, LONG* meshNode))

// IZarpFem2D: the analysis object (derives from IZarpSerializable). Load cases
// are named by BSTR; node indices are 0-based mesh node indices.
#define VK_IZARPFEM2D_METHODS(X)                                                                   \
  X(SetMesh, (IZarpMesh2D * mesh))                                                                 \
  X(Clear, ())                                                                                     \
  X(SetModel, (IZarpModel2D * model))                                                              \
  X(get_AnalysisType, (LONG * type))                                                               \
  X(put_AnalysisType, (LONG type))                                                                 \
  X(Calculate, (VARIANT_BOOL * ok))                                                                \
  X(GetDisplacement, (BSTR loadCase, LONG node, LONG component, double* value))                    \
  X(GetStress, (BSTR loadCase, LONG node, LONG component, double* value))                          \
  X(GetErrorCode, (LONG * code))                                                                   \
  X(GetDisplacementAt, (BSTR loadCase, double x, double y, LONG component, double* value))         \
  X(GetStressAt, (BSTR loadCase, double x, double y, LONG component, double* value))               \
  X(SelectReactionLoadCase, (BSTR loadCase, VARIANT_BOOL * ok))                                    \
  X(NextReaction, (LONG component, LONG * node, double* value, VARIANT_BOOL* ok))                  \
  X(NextReactionXY, (LONG component, double* x, double* y, double* value, VARIANT_BOOL* ok))       \
  X(GetSupportedNodeCount, (LONG * n))                                                             \
  X(GetReactionByIndex, (BSTR loadCase, LONG index, LONG component, LONG* node, double* value,     \
                         VARIANT_BOOL* ok))                                                        \
  X(GetReactionByIndexXY, (BSTR loadCase, LONG index, LONG component, double* x, double* y,        \
                           double* value, VARIANT_BOOL* ok))                                       \
  X(GetReactionAtNode, (BSTR loadCase, LONG node, LONG component, double* value,                   \
                        VARIANT_BOOL* ok))                                                         \
  X(GetReactionAt, (BSTR loadCase, double x, double y, LONG component, LONG* node, double* value,  \
                    VARIANT_BOOL* ok))                                                             \
  X(GetReactionAtXY, (BSTR loadCase, double x, double y, LONG component, double* nodeX,            \
                      double* nodeY, double* value, VARIANT_BOOL* ok))                             \
  X(GetLineDiagram, (BSTR loadCase, LONG line, LONG component, VARIANT* positions,                 \
                     VARIANT* values, VARIANT_BOOL* ok))

// Turns one list entry into a pure virtual declaration. The parameter group keeps its parentheses,
// so X(Clear, ()) becomes virtual HRESULT Clear () = 0; and X(GetNodeCount, (LONG * n)) becomes
// virtual HRESULT GetNodeCount (LONG * n) = 0;. Every method therefore returns HRESULT.
#define VK_DECLARE_PURE_METHOD(name, params) virtual HRESULT name params = 0;

// Inherits IDispatch, so each object reachable through this interface also answers late-bound
// calls. Serialize takes the first slot after IDispatch's own methods, in both the early-bound
// table and every derived interface.
struct IZarpSerializable : IDispatch {
  // Expands to the single Serialize declaration. The derived interfaces do not repeat it, so its
  // slot sits ahead of their own methods.
  VK_IZARPSERIALIZABLE_METHODS(VK_DECLARE_PURE_METHOD)

 protected:
  // Protected and non-virtual, so a host cannot delete an object through an interface pointer;
  // that code does not compile outside the hierarchy. Lifetime goes through the counted references
  // of AddRef and Release instead.
  ~IZarpSerializable() = default;
};

// Its early-bound slots are IDispatch's methods, then Serialize, then the model list in order.
// Dispatch ids run Serialize 1, BeginContour 2, EndContour 3, BeginHole 4. Inserting or moving an
// entry shifts the slot and id of every later method, so compiled hosts and the type library would
// call the wrong method.
struct IZarpModel2D : IZarpSerializable {
  // Expands the model list in place, one pure virtual per entry. Clear and GetNodeCount have the
  // same signatures in the mesh list, so a class implementing both interfaces would serve both
  // with one override each. GetNode and GetNodeSupport differ in their parameters, so they stay
  // separate overloads.
  VK_IZARPMODEL2D_METHODS(VK_DECLARE_PURE_METHOD)

 protected:
  // Same protected destructor rule as the base. Deleting through an IZarpModel2D pointer is
  // refused at compile time, and the implementing class owns its own destruction.
  ~IZarpModel2D() = default;
};

// Derives straight from IDispatch, not from IZarpSerializable, so it has no Serialize slot. The
// version list starts right after IDispatch's methods, with IsVersionAtLeast as dispatch id 1 and
// GetVersion as 2.
struct IZarpVersion : IDispatch {
  // Two methods: one compares a version given as a BSTR, the other hands one out. GetVersion's out
  // BSTR is a new string the caller frees.
  VK_IZARPVERSION_METHODS(VK_DECLARE_PURE_METHOD)

 protected:
  // Protected, as for the other interfaces, so lifetime goes through reference counting alone.
  ~IZarpVersion() = default;
};

// Inherits Serialize ahead of its own list. Dispatch ids begin Serialize 1, SetModel 2, Clear 3,
// GenerateMesh 4, so mesh objects store and restore through the same method a host uses for the
// model.
struct IZarpMesh2D : IZarpSerializable {
  // Expands the mesh list. Its SetModel takes an IZarpModel2D pointer, which, with the model's
  // SetLinkedMesh, forms the two-way link whose counted references the opening notes describe.
  VK_IZARPMESH2D_METHODS(VK_DECLARE_PURE_METHOD)

 protected:
  // Protected destructor, keeping deletion out of a host's reach as for the other interfaces.
  ~IZarpMesh2D() = default;
};

// Inherits Serialize ahead of its own list. Dispatch ids begin Serialize 1, SetMesh 2, Clear 3,
// SetModel 4. Note that SetModel comes after SetMesh and Clear here, unlike in the mesh list.
struct IZarpFem2D : IZarpSerializable {
  // Expands the analysis list. Its results are asked for per load case by BSTR name, and
  // GetLineDiagram answers its positions and values through VARIANT out parameters.
  VK_IZARPFEM2D_METHODS(VK_DECLARE_PURE_METHOD)

 protected:
  // Protected destructor, as for the other four interfaces. The macro is undefined right after the
  // last use, so the short name does not leak into files that include this header.
  ~IZarpFem2D() = default;
};

#undef VK_DECLARE_PURE_METHOD

// ---------------------------------------------------------------------------
// Interface ids for interface-pointer parameters of late-bound calls.
template <>
struct InterfaceId<IZarpSerializable> {
  // Points at the inline constexpr identifier above. The value is a constant expression fixed at
  // compile time, with the same address in every translation unit.
  static constexpr const IID* value = &IID_IZarpSerializable;
};
// Specialisation for the model interface, used when a late-bound call passes an IZarpModel2D
// pointer: the SetModel of the mesh and of the analysis.
template <>
struct InterfaceId<IZarpModel2D> {
  // The model's identifier. A new interface added to this header needs its own specialisation
  // beside these before late-bound calls can carry pointers of its type.
  static constexpr const IID* value = &IID_IZarpModel2D;
};
// Specialisation for the version interface, kept beside the others so every interface of the type
// library has one.
template <>
struct InterfaceId<IZarpVersion> {
  // The version interface's identifier. It is the same object that the type library's description
  // of IZarpVersion at 1.0 refers to.
  static constexpr const IID* value = &IID_IZarpVersion;
};
// Specialisation for the mesh interface, used by the model's SetLinkedMesh and the analysis's
// SetMesh, whose parameters are IZarpMesh2D pointers.
template <>
struct InterfaceId<IZarpMesh2D> {
  // The mesh interface's identifier, taken by address so every user compares against the one
  // inline object.
  static constexpr const IID* value = &IID_IZarpMesh2D;
};
// Specialisation for the analysis interface, completing the set of five.
template <>
struct InterfaceId<IZarpFem2D> {
  // The analysis interface's identifier, the same one the class of CLSID_ZarpFem2D is created to
  // answer.
  static constexpr const IID* value = &IID_IZarpFem2D;
};

// Dispatch tables, built once from the method lists above (ZarpDispatchTables.cpp).
template <>
struct DispatchTableOf<IZarpSerializable> {
  // Returns a const reference, so every caller reads the one table rather than a copy. This table
  // holds just Serialize, the first entry of each derived table below.
  static const DispatchInterface& Get();
};
// Table of the model interface. Its entries follow the inherited Serialize, then the model list,
// so late-bound dispatch ids agree with the early-bound slot order.
template <>
struct DispatchTableOf<IZarpModel2D> {
  // The model table, whose get_/put_ pairs, such as DefaultThickness and ModelScale, each appear
  // as one property under one id.
  static const DispatchInterface& Get();
};
// Table of the version interface. It starts with IsVersionAtLeast, since this interface inherits
// no Serialize.
template <>
struct DispatchTableOf<IZarpVersion> {
  // Built from VK_IZARPVERSION_METHODS, the same list that declared the interface's pure virtuals,
  // so adding a method there updates both.
  static const DispatchInterface& Get();
};
// Table of the mesh interface: Serialize first, then the mesh list in order.
template <>
struct DispatchTableOf<IZarpMesh2D> {
  // The mesh table, in which get_/put_ pairs such as ElementType, ElementSize and BoundarySpacing
  // each make one property.
  static const DispatchInterface& Get();
};
// Table of the analysis interface: Serialize first, then the analysis list in order.
template <>
struct DispatchTableOf<IZarpFem2D> {
  // The analysis table, whose only property pair is AnalysisType. Every other entry is a plain
  // method with its own dispatch id.
  static const DispatchInterface& Get();
};

// The module's type library, described by the tables above.
const TypeLibraryDescription& ZarpTypeLibrary();
