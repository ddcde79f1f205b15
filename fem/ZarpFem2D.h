// ZarpFem2D: the COM class of the analysis object. The host links a model and
// its mesh (both of this module), chooses the analysis type, calls Calculate
// and reads displacements, nodal stresses, reactions and beam line diagrams by
// load-case name; the results are saved and restored through
// IZarpSerializable. Every method is a thin wrapper around the analysis
// driver (coreFemFactory), which states the analysis and its results.
//
// Creatable through the module's object map (plain or aggregated); holds one
// module lock while it lives. InterfaceSupportsErrorInfo answers S_OK for
// IZarpFem2D only; no COM error information is set. Late-bound calls through
// IDispatch reach the same methods.
//
// Result conventions of every interface method:
// - S_OK; S_FALSE for a failed Calculate, a refused link, a failed archive
//   load and a line diagram that cannot be answered; E_POINTER, writing
//   nothing, when an out pointer (or the archive) is null. No C++ exception
//   leaves a method (model/ComBoundary.h: E_OUTOFMEMORY when memory runs
//   out, S_FALSE for anything else; late-bound, DISP_E_EXCEPTION).
// - Results: those of the last successful Calculate (or of a loaded record),
//   answered only while the mesh they were computed on is linked and not
//   meshed, cleared or loaded again since (coreFemFactory.h). A failed
//   Calculate, or linking another mesh, leaves none: every query then
//   answers as before any analysis.
// - The value queries (GetDisplacement, GetStress and their At forms) answer
//   S_OK and the value, or S_FALSE with 0.0 written when they cannot answer:
//   no results, a load case, node or component that does not exist, a
//   position that is not finite, no linked model or mesh. The other queries
//   answer those with ok 0 (or a count of 0), writing only what each says.
//   Load-case names are compared after conversion to the model's 8-bit text.
//   Node indices are 0-based mesh node indices.
// - Flags are VARIANT_BOOL -1 (true) and 0 (false).
//
// Links: SetModel and SetMesh accept only objects of this module (recognised
// through their private identifiers) or null, and hold one counted reference
// on each, released when another object (or null) is linked and in the
// destructor; anything else answers S_FALSE and keeps the link as it was.
//
// Threads: every method runs under the process-wide run lock
// (platform/RunLock.h), like every method of the model and the mesh, so host
// threads sharing the objects take turns (see mesh/ZarpMesh2D.h).
#pragma once

#include <memory>
#include <string>

#include "model/ZarpInterfaces.h"
#include "platform/ComObject.h"

class ZarpMesh2D;
class ZarpModel2D;
class coreFemFactory;

class ZarpFem2D : public IDispatchImpl<IZarpFem2D>,
                  public ISupportErrorInfoImpl<&IID_IZarpFem2D>,
                  public CComObjectRootEx<CComMultiThreadModel>,
                  public CComCoClass<ZarpFem2D, &CLSID_ZarpFem2D> {
 public:
  VK_BEGIN_COM_MAP(ZarpFem2D)
  VK_COM_INTERFACE_ENTRY2(IDispatch, IZarpFem2D)
  VK_COM_INTERFACE_ENTRY(IZarpSerializable)
  VK_COM_INTERFACE_ENTRY(IZarpFem2D)
  VK_COM_INTERFACE_ENTRY(ISupportErrorInfo)
  VK_END_COM_MAP()

  // Plane stress, no model, no mesh, error code 0.
  ZarpFem2D();
  // Releases the linked model and mesh.
  virtual ~ZarpFem2D();
  ZarpFem2D(const ZarpFem2D&) = delete;
  ZarpFem2D& operator=(const ZarpFem2D&) = delete;

  // ---- IZarpSerializable ----------------------------------------------------
  // Storing writes int32 1, then the results record (coreFemFactory::Store:
  // what the queries would find, always a record that loads).
  // Loading reads an int32 (any value), then the record whole into scratch
  // space; a truncated, damaged or inconsistent record answers S_FALSE and
  // leaves the results as they were. The links and the error code are not
  // part of the record.
  HRESULT Serialize(CArchive* archive) override;

  // ---- IZarpFem2D -----------------------------------------------------------
  // A mesh other than the one the results were computed on (null too) drops
  // them.
  HRESULT SetMesh(IZarpMesh2D* mesh) override;
  // coreFemFactory::Clear (displacements and stresses stay while their mesh
  // is linked as it was); the error code becomes 0.
  HRESULT Clear() override;
  HRESULT SetModel(IZarpModel2D* model) override;
  HRESULT get_AnalysisType(LONG* type) override;
  HRESULT put_AnalysisType(LONG type) override;
  // Runs the analysis under the process-wide run lock. Success: ok -1, S_OK
  // (the error code stays as it was). Failure: the error code becomes the
  // failure's code (coreFemFactory::Calculate; 100 also when memory runs
  // out or anything else unexpected is thrown), the driver keeps no results
  // (of this run or an earlier one), ok 0, S_FALSE.
  HRESULT Calculate(VARIANT_BOOL* ok) override;
  HRESULT GetDisplacement(BSTR loadCase, LONG node, LONG component, double* value) override;
  HRESULT GetStress(BSTR loadCase, LONG node, LONG component, double* value) override;
  HRESULT GetErrorCode(LONG* code) override;
  // The nearest mesh node to (x, y), however far; without mesh nodes, or for
  // a position that is not finite, S_FALSE and 0.0.
  HRESULT GetDisplacementAt(BSTR loadCase, double x, double y, LONG component, double* value) override;
  HRESULT GetStressAt(BSTR loadCase, double x, double y, LONG component, double* value) override;
  HRESULT SelectReactionLoadCase(BSTR loadCase, VARIANT_BOOL* ok) override;
  HRESULT NextReaction(LONG component, LONG* node, double* value, VARIANT_BOOL* ok) override;
  // As NextReaction, answering the node's coordinates instead of its index.
  // The XY queries write their outputs only when the node's coordinates are
  // known (the linked mesh still has the node); otherwise ok 0, nothing
  // written.
  HRESULT NextReactionXY(LONG component, double* x, double* y, double* value, VARIANT_BOOL* ok) override;
  HRESULT GetSupportedNodeCount(LONG* n) override;
  HRESULT GetReactionByIndex(BSTR loadCase, LONG index, LONG component, LONG* node, double* value,
                             VARIANT_BOOL* ok) override;
  HRESULT GetReactionByIndexXY(BSTR loadCase, LONG index, LONG component, double* x, double* y, double* value,
                               VARIANT_BOOL* ok) override;
  HRESULT GetReactionAtNode(BSTR loadCase, LONG node, LONG component, double* value, VARIANT_BOOL* ok) override;
  // The reaction at the mesh node nearest to (x, y); node -1 when it has none
  // (or the position is not finite).
  HRESULT GetReactionAt(BSTR loadCase, double x, double y, LONG component, LONG* node, double* value,
                        VARIANT_BOOL* ok) override;
  HRESULT GetReactionAtXY(BSTR loadCase, double x, double y, LONG component, double* nodeX, double* nodeY,
                          double* value, VARIANT_BOOL* ok) override;
  // Two VT_ARRAY | VT_R8 arrays of the diagram's points, lower bound 0; when
  // there is no diagram, ok 0 and S_FALSE with both VARIANTs untouched; when
  // an array cannot be made, that VARIANT is VT_EMPTY, ok 0, S_FALSE.
  HRESULT GetLineDiagram(BSTR loadCase, LONG line, LONG component, VARIANT* positions, VARIANT* values,
                         VARIANT_BOOL* ok) override;

  // ---- IDispatch: the dispatch table's, inside the interface boundary --------
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                 UINT* argErr) override;

  // ---- In process ------------------------------------------------------------
  // The driver (owned), for tests and in-process readers.
  coreFemFactory& Factory() { return *factory_; }
  // Message of the last failed Calculate (empty after Clear).
  const std::string& LastFailureMessage() const { return failureMessage_; }

 private:
  // The mesh node nearest to (x, y); -1 without a mesh or nodes, or when x or
  // y is not finite.
  int32_t NearestNode(double x, double y) const;

  std::unique_ptr<coreFemFactory> factory_;  // owned
  ZarpModel2D* model_ = nullptr;             // one counted reference while linked
  ZarpMesh2D* mesh_ = nullptr;               // one counted reference while linked
  LONG errorCode_ = 0;
  std::string failureMessage_;
};
