// Dispatch tables: building from method lists, name lookup and invocation.
#include "platform/DispatchTable.h"

#include <cassert>
#include <cctype>

namespace {

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\n");
  if (b == std::string::npos) return {};
  const size_t e = s.find_last_not_of(" \t\n");
  return s.substr(b, e - b + 1);
}

bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// "(double x, LONG * n)" -> {("double", "x"), ("LONG*", "n")}.
std::vector<DispatchParam> ParseParams(const char* text) {
  std::string inner = Trim(text ? text : "");
  // Removes one outer pair of parentheses, and only when both are present.
  if (inner.size() >= 2 && inner.front() == '(' && inner.back() == ')') inner = inner.substr(1, inner.size() - 2);
  std::vector<DispatchParam> params;
  // Blank or "()" text gives no parameters, rather than one parameter with an empty name.
  if (Trim(inner).empty()) return params;
  size_t start = 0;
  // After the last declaration, comma is size(), so start becomes size() + 1 and the loop ends;
  // "a, b" therefore makes exactly two passes.
  while (start <= inner.size()) {
    size_t comma = inner.find(',', start);
    if (comma == std::string::npos) comma = inner.size();
    const std::string decl = Trim(inner.substr(start, comma - start));
    // The name is the trailing run of identifier characters. Everything before it, with spaces and
    // tabs removed, becomes the type.
    size_t nameStart = decl.size();
    while (nameStart > 0 && IsIdentChar(decl[nameStart - 1])) --nameStart;
    DispatchParam p;
    p.name = decl.substr(nameStart);
    for (char c : decl.substr(0, nameStart))
      if (c != ' ' && c != '\t') p.typeName.push_back(c);
    params.push_back(std::move(p));
    start = comma + 1;
  }
  return params;
}

char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Each ASCII byte is widened through unsigned char. The result is true only when both names end
// together, so "Add" matches "add" but not "AddNode".
bool NameEquals(const std::string& ascii, LPOLESTR wide) {
  if (!wide) return false;
  size_t i = 0;
  for (; i < ascii.size(); ++i) {
    if (!wide[i] || FoldAscii(static_cast<char16_t>(static_cast<unsigned char>(ascii[i]))) != FoldAscii(wide[i]))
      return false;
  }
  return wide[i] == 0;
}

void FillException(EXCEPINFO* excep, HRESULT code, const std::string& source) {
  if (!excep) return;
  *excep = EXCEPINFO{};
  excep->scode = code;
  excep->bstrSource = AnsiToBstr(source);
}

}  // namespace

DispatchInterface BuildDispatchInterface(const char* name, const IID& iid, const char* baseName, WORD major,
                                         WORD minor, std::initializer_list<DispatchMethodEntry> methods) {
  DispatchInterface table;
  table.name = name;
  table.iid = iid;
  table.baseName = baseName;
  table.majorVersion = major;
  table.minorVersion = minor;
  // Ids are handed out from 1 in list order, so DISPID_VALUE (0) is never assigned by this
  // builder.
  DISPID next = 1;
  for (const DispatchMethodEntry& entry : methods) {
    DispatchMember m;
    m.methodName = entry.name;
    m.name = entry.name;
    m.thunk = entry.thunk;
    m.params = ParseParams(entry.paramText);
    const std::vector<VARTYPE> types = entry.paramTypes();
    // Without the assert, only the shorter of the two lists receives types, and the remaining
    // parameters stay VT_EMPTY.
    assert(types.size() == m.params.size());
    for (size_t i = 0; i < m.params.size() && i < types.size(); ++i) m.params[i].vt = types[i];
    const bool get = m.methodName.rfind("get_", 0) == 0;
    const bool put = m.methodName.rfind("put_", 0) == 0;
    if (get || put) {
      m.kind = get ? DISPATCH_PROPERTYGET : DISPATCH_PROPERTYPUT;
      m.name = m.methodName.substr(4);
      // The second half of a property takes the id of the first half. For get_Width, put_Width,
      // Scale the ids are 1, 1 and 2. A plain method never shares an id.
      for (const DispatchMember& other : table.members)
        if (other.name == m.name && other.kind != DISPATCH_METHOD) m.dispid = other.dispid;
    }
    if (m.dispid == DISPID_UNKNOWN) m.dispid = next++;
    table.members.push_back(std::move(m));
  }
  return table;
}

const DispatchMember* DispatchInterface::Find(DISPID id, WORD flags) const {
  auto find = [&](WORD kind) -> const DispatchMember* {
    for (const DispatchMember& m : members)
      if (m.dispid == id && m.kind == kind) return &m;
    return nullptr;
  };
  // Put and putref both resolve to the put half; the builder never creates a putref member.
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) return find(DISPATCH_PROPERTYPUT);
  const DispatchMember* m = nullptr;
  // When both the method and get bits are set, a method with this id is preferred and the getter
  // is the fallback.
  if (flags & DISPATCH_METHOD) m = find(DISPATCH_METHOD);
  if (!m && (flags & DISPATCH_PROPERTYGET)) m = find(DISPATCH_PROPERTYGET);
  return m;
}

HRESULT DispatchInterface::GetIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids) const {
  if (count == 0) return S_OK;
  if (!names || !ids) return E_INVALIDARG;
  // Pre-filled so that any unmatched name reports DISPID_UNKNOWN.
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  const DispatchMember* member = nullptr;
  for (const DispatchMember& m : members) {
    if (NameEquals(m.name, names[0])) {
      member = &m;
      break;
    }
  }
  if (!member) return DISP_E_UNKNOWNNAME;
  ids[0] = member->dispid;
  HRESULT hr = S_OK;
  for (UINT i = 1; i < count; ++i) {
    // Parameter ids are zero-based declaration positions. When one name is missing, the other
    // names are still resolved, and the call then returns DISP_E_UNKNOWNNAME.
    for (size_t k = 0; k < member->params.size(); ++k)
      if (NameEquals(member->params[k].name, names[i])) ids[i] = static_cast<DISPID>(k);
    if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT DispatchInterface::Invoke(void* object, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                                  EXCEPINFO* excep, UINT* argErr) const {
  const DispatchMember* m = Find(id, flags);
  if (!m) return DISP_E_MEMBERNOTFOUND;
  // Tables read from a type library file have no thunks and cannot be invoked.
  if (!m->thunk || !object) return E_UNEXPECTED;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  if (!params) params = &none;
  if (params->cNamedArgs > params->cArgs || (params->cArgs > 0 && !params->rgvarg) ||
      (params->cNamedArgs > 0 && !params->rgdispidNamedArgs))
    return E_INVALIDARG;

  const size_t n = m->params.size();
  const bool isGet = m->kind == DISPATCH_PROPERTYGET;
  const bool isPut = m->kind == DISPATCH_PROPERTYPUT;
  // For get_Width(double* w), n is 1 and expected is 0: the caller passes nothing, and w receives
  // the result.
  const size_t expected = isGet && n > 0 ? n - 1 : n;  // get_X's last parameter is the result
  const UINT positional = params->cArgs - params->cNamedArgs;
  if (positional > expected) return DISP_E_BADPARAMCOUNT;

  // slot k: the caller's argument for parameter k, and its index in rgvarg.
  std::vector<VARIANT*> slot(n, nullptr);
  std::vector<UINT> source(n, 0);
  for (UINT i = 0; i < positional; ++i) {
    // With cArgs 2 and no named arguments, parameter 0 comes from rgvarg[1] and parameter 1 from
    // rgvarg[0].
    source[i] = params->cArgs - 1 - i;  // rgvarg holds the last argument first
    slot[i] = &params->rgvarg[source[i]];
  }
  bool putValueNamed = false;
  // Named arguments fill the first cNamedArgs entries of rgvarg, and rgdispidNamedArgs[j] gives
  // the parameter position of rgvarg[j].
  for (UINT j = 0; j < params->cNamedArgs; ++j) {
    DISPID named = params->rgdispidNamedArgs[j];
    // DISPID_PROPERTYPUT names a put's value, which is its last parameter.
    if (named == DISPID_PROPERTYPUT) {
      if (!isPut || n == 0) return DISP_E_PARAMNOTFOUND;
      named = static_cast<DISPID>(n - 1);
      putValueNamed = true;
    }
    // Rejects out-of-range positions, including a getter's result parameter. Also rejects a
    // parameter already filled positionally or by an earlier name.
    if (named < 0 || static_cast<size_t>(named) >= expected || slot[named]) {
      if (argErr) *argErr = j;
      return DISP_E_PARAMNOTFOUND;
    }
    slot[named] = &params->rgvarg[j];
    source[named] = j;
  }
  // A put needs its value passed as the DISPID_PROPERTYPUT named argument; a positional value
  // alone is refused.
  if (isPut && !putValueNamed) return DISP_E_PARAMNOTFOUND;
  // No parameter is optional: every one except a getter's result must be supplied.
  for (size_t k = 0; k < expected; ++k)
    if (!slot[k]) return DISP_E_BADPARAMCOUNT;

  // Scratch receives a getter's result when the caller gives no result variant, and it is cleared
  // after the call.
  VARIANT scratch;
  VariantInit(&scratch);
  VARIANT resultRef;
  VariantInit(&resultRef);
  if (result) VariantInit(result);
  if (isGet && n > 0) {
    // The getter's last slot becomes a VT_BYREF|VT_VARIANT pointing at the result, which that
    // parameter's binder writes through.
    resultRef.vt = VT_VARIANT | VT_BYREF;
    resultRef.pvarVal = result ? result : &scratch;
    slot[n - 1] = &resultRef;
  }

  UINT badParam = 0;
  HRESULT methodResult = S_OK;
  const HRESULT hr = m->thunk(object, slot.data(), &badParam, &methodResult);
  VariantClear(&scratch);
  if (FAILED(hr)) {
    // The thunk's parameter position is mapped back to its rgvarg index. A failure on the
    // synthesized result slot leaves argErr untouched.
    if (argErr && badParam < n && slot[badParam] != &resultRef) *argErr = source[badParam];
    return hr;
  }
  if (FAILED(methodResult)) {
    FillException(excep, methodResult, name);
    return DISP_E_EXCEPTION;
  }
  // Success codes, S_FALSE included, reach the caller unchanged.
  return methodResult;
}

// Member order counts: the same members in a different order, or with different dispids, compare
// unequal.
bool DispatchInterface::SameDescription(const DispatchInterface& other) const {
  if (name != other.name || iid != other.iid || baseName != other.baseName ||
      majorVersion != other.majorVersion || minorVersion != other.minorVersion ||
      members.size() != other.members.size())
    return false;
  for (size_t i = 0; i < members.size(); ++i) {
    const DispatchMember& a = members[i];
    const DispatchMember& b = other.members[i];
    if (a.name != b.name || a.methodName != b.methodName || a.dispid != b.dispid || a.kind != b.kind ||
        a.params.size() != b.params.size())
      return false;
    for (size_t k = 0; k < a.params.size(); ++k)
      if (a.params[k].name != b.params[k].name || a.params[k].typeName != b.params[k].typeName ||
          a.params[k].vt != b.params[k].vt)
        return false;
  }
  return true;
}
