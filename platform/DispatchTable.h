// Table-driven late binding: one DispatchInterface per dual interface, built
// from the interface's method list, drives GetIDsOfNames and Invoke and is what
// the type library file describes.
//
// A table is built from one DispatchMethodEntry per method, in virtual-table
// order. VK_DISPATCH_METHOD(Interface, name, (parameters)) makes one: the
// method's name, its parameter text (for the parameter names), a thunk that
// unpacks VARIANT arguments and calls the method through the interface, and
// the automation types of its parameters, deduced from the C++ signature:
//
//   C++ parameter                 automation type   accepted from a caller
//   LONG / double / VARIANT_BOOL  VT_I4/VT_R8/VT_BOOL  anything VariantChangeType converts
//   BSTR                          VT_BSTR           anything convertible to text
//   LONG* / double* /             type | VT_BYREF   that exact by-reference type, or
//   VARIANT_BOOL* / BSTR*                           VT_BYREF|VT_VARIANT (written back)
//   VARIANT*                      VT_VARIANT|VT_BYREF  VT_BYREF|VT_VARIANT only
//   I* (I an interface with an    VT_UNKNOWN        VT_UNKNOWN/VT_DISPATCH (queried for
//   InterfaceId specialization)                     I), VT_EMPTY/VT_NULL as null
//   any other T* (in process)     VT_PTR            VT_PTR (pointer in byref), VT_EMPTY as null
//
// Dispatch ids run from 1 in table order; "get_X" and "put_X" form the
// property X with one id (DISPATCH_PROPERTYGET answers the last parameter of
// get_X as the result). Names match case-insensitively (ASCII).
//
// Invoke results: the method's own success code (S_OK or S_FALSE); a failed
// method gives DISP_E_EXCEPTION with the method's code in EXCEPINFO::scode;
// argument errors give DISP_E_BADPARAMCOUNT, DISP_E_PARAMNOTFOUND,
// DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW (with *argErr the index into rgvarg of
// the offending argument), DISP_E_MEMBERNOTFOUND for an unknown id or access.
#pragma once

#include <initializer_list>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/Bstr.h"
#include "platform/Dispatch.h"

struct DispatchParam {
  std::string name;      // as declared, e.g. "nodeId"
  std::string typeName;  // declared type without blanks, e.g. "LONG*"
  VARTYPE vt = VT_EMPTY;
};

// Calls the method on `object` (a pointer to the table's interface) with
// exactly as many arguments as it has parameters, in declaration order, none
// null. Returns S_OK when the call was made (its result in *methodResult), or
// an argument error with the parameter's position in *badParam.
using DispatchThunk = HRESULT (*)(void* object, VARIANT** args, UINT* badParam, HRESULT* methodResult);

struct DispatchMember {
  std::string name;        // exposed name: the method's, or the property's without get_/put_
  std::string methodName;  // C++ name
  DISPID dispid = DISPID_UNKNOWN;
  WORD kind = DISPATCH_METHOD;  // DISPATCH_METHOD, DISPATCH_PROPERTYGET or DISPATCH_PROPERTYPUT
  std::vector<DispatchParam> params;
  DispatchThunk thunk = nullptr;  // null for tables read from a type library file
};

class VK_PLATFORM_API DispatchInterface {
 public:
  std::string name;      // "IZarpModel2D"
  IID iid = GUID_NULL;
  std::string baseName;  // "IZarpSerializable", or "IDispatch"
  WORD majorVersion = 1;
  WORD minorVersion = 0;
  std::vector<DispatchMember> members;  // virtual-table order

  // The member with this id that serves `flags` (a method, or the get or put
  // half of a property); null when there is none.
  const DispatchMember* Find(DISPID id, WORD flags) const;
  // See ITypeInfo::GetIDsOfNames.
  HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids) const;
  // Calls a member on `object` (pointer to this interface); see above.
  HRESULT Invoke(void* object, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excep, UINT* argErr) const;
  // Structural equality of everything a type library file keeps (not thunks).
  bool SameDescription(const DispatchInterface& other) const;
};

struct DispatchMethodEntry {
  const char* name;       // C++ method name
  const char* paramText;  // "(double x, double y, LONG* nodeId)"
  DispatchThunk thunk;
  std::vector<VARTYPE> (*paramTypes)();
};

// Builds a table; parameter names come from the parameter texts.
VK_PLATFORM_API DispatchInterface BuildDispatchInterface(const char* name, const IID& iid,
                                                         const char* baseName, WORD major, WORD minor,
                                                         std::initializer_list<DispatchMethodEntry> methods);

// Specialise for each interface passed as a parameter of a dispatch method:
//   template <> struct InterfaceId<IFoo> { static constexpr const IID* value = &IID_IFoo; };
template <class I>
struct InterfaceId;

// Specialise per dual interface: static const DispatchInterface& Get(), the
// interface's table (IDispatchImpl<I> in ComObject.h uses it).
template <class I>
struct DispatchTableOf;

// ---------------------------------------------------------------------------
// Argument binders: Bind(v) takes the caller's VARIANT, Get() yields the C++
// argument, Finish() writes outputs back after the call.
namespace dispatch_detail {

template <class T>
T ReadAs(const VARIANT& v);
template <>
inline LONG ReadAs<LONG>(const VARIANT& v) { return v.lVal; }
template <>
inline double ReadAs<double>(const VARIANT& v) { return v.dblVal; }
template <>
inline VARIANT_BOOL ReadAs<VARIANT_BOOL>(const VARIANT& v) { return v.boolVal; }
template <>
inline BSTR ReadAs<BSTR>(const VARIANT& v) { return v.bstrVal; }

inline void WriteAs(VARIANT* v, LONG x) { v->lVal = x; }
inline void WriteAs(VARIANT* v, double x) { v->dblVal = x; }
inline void WriteAs(VARIANT* v, VARIANT_BOOL x) { v->boolVal = x; }
inline void WriteAs(VARIANT* v, BSTR x) { v->bstrVal = x; }

template <class T, VARTYPE VT>
class InBinder {
 public:
  InBinder() { VariantInit(&value_); }
  ~InBinder() { VariantClear(&value_); }
  InBinder(const InBinder&) = delete;
  InBinder& operator=(const InBinder&) = delete;
  HRESULT Bind(VARIANT* v) {
    const HRESULT hr = VariantChangeType(&value_, v, 0, VT);
    return hr == DISP_E_BADVARTYPE ? DISP_E_TYPEMISMATCH : hr;
  }
  T Get() const { return ReadAs<T>(value_); }
  void Finish() {}

 private:
  VARIANT value_;
};

template <class T, VARTYPE VT>
class OutBinder {
 public:
  HRESULT Bind(VARIANT* v) {
    if (v->vt == (VT | VT_BYREF)) {
      target_ = static_cast<T*>(v->byref);
      return target_ ? S_OK : DISP_E_TYPEMISMATCH;
    }
    if (v->vt == (VT_VARIANT | VT_BYREF) && v->pvarVal && !(v->pvarVal->vt & VT_BYREF)) {
      holder_ = v->pvarVal;
      if (holder_->vt == VT) local_ = ReadAs<T>(*holder_);
      before_ = local_;
      target_ = &local_;
      return S_OK;
    }
    return DISP_E_TYPEMISMATCH;
  }
  T* Get() const { return target_; }
  void Finish() {
    if (!holder_ || (holder_->vt == VT && local_ == before_)) return;
    VariantClear(holder_);
    holder_->vt = VT;
    WriteAs(holder_, local_);
  }

 private:
  T* target_ = nullptr;
  VARIANT* holder_ = nullptr;  // caller's variant behind VT_BYREF|VT_VARIANT
  T local_{};
  T before_{};
};

class VariantRefBinder {
 public:
  HRESULT Bind(VARIANT* v) {
    if (v->vt != (VT_VARIANT | VT_BYREF) || !v->pvarVal) return DISP_E_TYPEMISMATCH;
    target_ = v->pvarVal;
    return S_OK;
  }
  VARIANT* Get() const { return target_; }
  void Finish() {}

 private:
  VARIANT* target_ = nullptr;
};

template <class I>
class InterfaceBinder {
 public:
  InterfaceBinder() = default;
  InterfaceBinder(const InterfaceBinder&) = delete;
  InterfaceBinder& operator=(const InterfaceBinder&) = delete;
  ~InterfaceBinder() {
    if (ptr_) ptr_->Release();
  }
  HRESULT Bind(VARIANT* v) {
    if (v->vt == (VT_VARIANT | VT_BYREF) && v->pvarVal) v = v->pvarVal;
    IUnknown* unknown = nullptr;
    switch (v->vt) {
      case VT_EMPTY:
      case VT_NULL: return S_OK;
      case VT_UNKNOWN: unknown = v->punkVal; break;
      case VT_DISPATCH: unknown = v->pdispVal; break;
      case VT_UNKNOWN | VT_BYREF: unknown = v->ppunkVal ? *v->ppunkVal : nullptr; break;
      case VT_DISPATCH | VT_BYREF: unknown = v->ppdispVal ? *v->ppdispVal : nullptr; break;
      default: return DISP_E_TYPEMISMATCH;
    }
    if (!unknown) return S_OK;
    void* p = nullptr;
    if (FAILED(unknown->QueryInterface(*InterfaceId<I>::value, &p)) || !p) return DISP_E_TYPEMISMATCH;
    ptr_ = static_cast<I*>(p);
    return S_OK;
  }
  I* Get() const { return ptr_; }
  void Finish() {}

 private:
  I* ptr_ = nullptr;  // one reference, held for the call
};

template <class T>
class PointerBinder {
 public:
  HRESULT Bind(VARIANT* v) {
    if (v->vt == VT_EMPTY) return S_OK;
    if (v->vt != VT_PTR) return DISP_E_TYPEMISMATCH;
    ptr_ = static_cast<T*>(v->byref);
    return S_OK;
  }
  T* Get() const { return ptr_; }
  void Finish() {}

 private:
  T* ptr_ = nullptr;
};

}  // namespace dispatch_detail

template <class T>
struct DispatchArg;
template <>
struct DispatchArg<LONG> {
  static constexpr VARTYPE vt = VT_I4;
  using Binder = dispatch_detail::InBinder<LONG, VT_I4>;
};
template <>
struct DispatchArg<double> {
  static constexpr VARTYPE vt = VT_R8;
  using Binder = dispatch_detail::InBinder<double, VT_R8>;
};
template <>
struct DispatchArg<VARIANT_BOOL> {
  static constexpr VARTYPE vt = VT_BOOL;
  using Binder = dispatch_detail::InBinder<VARIANT_BOOL, VT_BOOL>;
};
template <>
struct DispatchArg<BSTR> {
  static constexpr VARTYPE vt = VT_BSTR;
  using Binder = dispatch_detail::InBinder<BSTR, VT_BSTR>;
};
template <>
struct DispatchArg<LONG*> {
  static constexpr VARTYPE vt = VT_I4 | VT_BYREF;
  using Binder = dispatch_detail::OutBinder<LONG, VT_I4>;
};
template <>
struct DispatchArg<double*> {
  static constexpr VARTYPE vt = VT_R8 | VT_BYREF;
  using Binder = dispatch_detail::OutBinder<double, VT_R8>;
};
template <>
struct DispatchArg<VARIANT_BOOL*> {
  static constexpr VARTYPE vt = VT_BOOL | VT_BYREF;
  using Binder = dispatch_detail::OutBinder<VARIANT_BOOL, VT_BOOL>;
};
template <>
struct DispatchArg<BSTR*> {
  static constexpr VARTYPE vt = VT_BSTR | VT_BYREF;
  using Binder = dispatch_detail::OutBinder<BSTR, VT_BSTR>;
};
template <>
struct DispatchArg<VARIANT*> {
  static constexpr VARTYPE vt = VT_VARIANT | VT_BYREF;
  using Binder = dispatch_detail::VariantRefBinder;
};
template <class T>
struct DispatchArg<T*> {
  static constexpr bool isInterface = requires { InterfaceId<T>::value; };
  static constexpr VARTYPE vt = isInterface ? VT_UNKNOWN : VT_PTR;
  using Binder = std::conditional_t<isInterface, dispatch_detail::InterfaceBinder<T>,
                                    dispatch_detail::PointerBinder<T>>;
};

namespace dispatch_detail {

template <class I, class C, class... A, size_t... K>
HRESULT CallBound(HRESULT (C::*method)(A...), I* object, VARIANT** args, UINT* badParam,
                  HRESULT* methodResult, std::index_sequence<K...>) {
  std::tuple<typename DispatchArg<A>::Binder...> binders;
  HRESULT hr = S_OK;
  auto bind = [&](auto& binder, VARIANT* v, UINT position) {
    if (FAILED(hr)) return;
    hr = binder.Bind(v);
    if (FAILED(hr)) *badParam = position;
  };
  (bind(std::get<K>(binders), args[K], static_cast<UINT>(K)), ...);
  (void)bind;
  (void)args;
  if (FAILED(hr)) return hr;
  *methodResult = (object->*method)(std::get<K>(binders).Get()...);
  (std::get<K>(binders).Finish(), ...);
  return S_OK;
}

template <class I, class C, class... A>
HRESULT Call(HRESULT (C::*method)(A...), void* object, VARIANT** args, UINT* badParam,
             HRESULT* methodResult) {
  return CallBound(method, static_cast<I*>(object), args, badParam, methodResult,
                   std::index_sequence_for<A...>{});
}

template <class C, class... A>
std::vector<VARTYPE> TypesOf(HRESULT (C::*)(A...)) {
  return {DispatchArg<A>::vt...};
}

}  // namespace dispatch_detail

// The thunk of method M called through interface I.
template <class I, auto M>
HRESULT DispatchThunkFor(void* object, VARIANT** args, UINT* badParam, HRESULT* methodResult) {
  return dispatch_detail::Call<I>(M, object, args, badParam, methodResult);
}

template <auto M>
std::vector<VARTYPE> DispatchParamTypesOf() {
  return dispatch_detail::TypesOf(M);
}

// One table entry for method `name` of interface `I` (declared with `params`).
#define VK_DISPATCH_METHOD(I, name, params) \
  DispatchMethodEntry{#name, #params, &DispatchThunkFor<I, &I::name>, &DispatchParamTypesOf<&I::name>}
