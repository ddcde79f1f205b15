// The interface boundary: no C++ exception leaves through a COM method into
// the host. Every method of an object's COM face (the model's, the mesh's,
// the analysis's, and their IDispatch) runs its body through one of these.
//
//   HRESULT ZarpMesh2D::GenerateMesh(VARIANT_BOOL* ok) {
//     return ComBoundary(S_FALSE, [&] { return GenerateMeshBody(ok); });
//   }
//
// What an exception is answered with:
//   std::bad_alloc                E_OUTOFMEMORY
//   any other exception           `failure`, the interface's own failure result
//                                 (S_FALSE for the model, whose methods answer
//                                 S_FALSE on failure)
// Through IDispatch::Invoke the same outcomes arrive as DISP_E_EXCEPTION with
// the code in EXCEPINFO::scode (DispatchBoundary).
//
// An exception is an unexpected outcome here: the expected ones are result
// values. An archive load reads into scratch space first, so an exception
// there leaves the object as it was; an edit that runs out of memory part
// way may stop part done.
#pragma once

#include <new>

#include "platform/ComTypes.h"
#include "platform/Dispatch.h"

// Runs body() (returning HRESULT) and answers its result, or the outcome of
// the exception it threw (see above).
template <class Body>
HRESULT ComBoundary(HRESULT failure, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return failure;
  }
}

// As ComBoundary for the IDispatch methods: an exception is answered as
// DISP_E_EXCEPTION, with `failure` (E_OUTOFMEMORY for std::bad_alloc) in
// excep->scode when the caller gave an EXCEPINFO (its other fields zeroed).
template <class Body>
HRESULT DispatchBoundary(EXCEPINFO* excep, HRESULT failure, Body&& body) noexcept {
  HRESULT code = failure;
  try {
    return body();
  } catch (const std::bad_alloc&) {
    code = E_OUTOFMEMORY;
  } catch (...) {
  }
  if (excep) {
    *excep = EXCEPINFO{};
    excep->scode = code;
  }
  return DISP_E_EXCEPTION;
}
