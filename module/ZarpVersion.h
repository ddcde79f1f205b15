// Version reporting: the module's version 24.7, update 0, build 3717 ("24.7.0.3717"),
// the parse of a host's dotted version text and the comparison behind
// IZarpVersion::IsVersionAtLeast.
#pragma once

#include <string>

#include "model/ComBoundary.h"
#include "model/ZarpInterfaces.h"
#include "platform/ComObject.h"

struct VersionInfo {
  double number = 15.47;  // first two dotted parts read as one decimal number ("24.7" -> 24.7)
  double build = 1273;    // integer build number
  double update = 0.0;    // third dotted part

  // Whether this version is at least `other`, with tolerance t = 0.001:
  // number above other.number + t: true; other.number - t above number:
  // false; other.update - t above update: false; else build >= other.build - t.
  bool IsAtLeast(const VersionInfo& other) const;
};

// Parses dotted text. Starting from the defaults {15.47, 1273, 0}, the text is
// split at '.' into parts 0 to 4 (missing parts are empty, text after a fifth
// '.' is ignored) and the non-empty parts counted. More than 2: number = the
// leading decimal number of "part0.part1" (0 when none), build = the leading
// integer of the last non-empty part (searched from part 4 down; 0 without
// digits, saturating at the int32 limits). More than 3: update = the leading
// decimal number of part 2. Otherwise the defaults stay. Numbers read like the C
// run time's decimal conversions (longest numeric prefix, '.' as decimal
// point), so "24.10" is 24.1, below 24.7.
VersionInfo ParseVersionString(const std::string& text);

// The module's own version {24.7, 3717, 0} and its text "24.7.0.3717".
VersionInfo ModuleVersion();
std::string ModuleVersionText();

// IZarpVersion for an object that answers it through a part of itself: its
// IUnknown delegates to the owning object (not owned), so identity and
// reference counting stay the owner's.
class ZarpVersionPart final : public IDispatchImpl<IZarpVersion> {
 public:
  explicit ZarpVersionPart(IUnknown* owner) : owner_(owner) {}

  HRESULT QueryInterface(REFIID iid, void** out) override { return owner_->QueryInterface(iid, out); }
  ULONG AddRef() override { return owner_->AddRef(); }
  ULONG Release() override { return owner_->Release(); }

  // *result = -1 when the module's version is at least the parsed `version`
  // (null counts as empty text), else 0. E_POINTER for a null result.
  HRESULT IsVersionAtLeast(BSTR version, VARIANT_BOOL* result) override;
  // A new BSTR "24.7.0.3717" the caller frees. E_POINTER for a null out,
  // E_OUTOFMEMORY when the text cannot be allocated.
  HRESULT GetVersion(BSTR* version) override;

  // IDispatch of IZarpVersion inside the interface boundary: an exception
  // of the dispatch machinery is answered, never passed to the host.
  HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override {
    return ComBoundary(E_UNEXPECTED, [&] { return IDispatchImpl::GetTypeInfo(index, lcid, info); });
  }
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override {
    return ComBoundary(E_UNEXPECTED, [&] { return IDispatchImpl::GetIDsOfNames(iid, names, count, lcid, ids); });
  }
  HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excep, UINT* argErr) override {
    return DispatchBoundary(excep, E_UNEXPECTED, [&] {
      return IDispatchImpl::Invoke(id, iid, lcid, flags, params, result, excep, argErr);
    });
  }

 private:
  IUnknown* owner_;
};
