// Named load cases: count, iteration, add, delete with their loads, rename.
#include <algorithm>

#include "model/ModelResult.h"
#include "model/ZarpModel2D.h"

// Returns the case stored under name and creates an empty one when there is none, so every load
// added or moved through it always has a case record. A name that matches an existing case leaves
// that case and its lists untouched.
LoadCase& ZarpModel2D::EnsureLoadCase(const CString& name) {
  auto it = m_loadCases.find(name);
  if (it != m_loadCases.end()) return it->second;
  LoadCase lc;
  lc.name = name;
  return m_loadCases.emplace(name, lc).first->second;
}

// list is a pointer to member that picks the node, edge or contour id list, so one routine serves
// all three load kinds. The id is added to the target case, which is created when needed, and then
// taken from the old case; if the old case no longer exists, only the add happens.
void ZarpModel2D::MoveLoadBetweenCases(std::vector<int32_t> LoadCase::*list, int32_t id,
                                       const CString& from, const CString& to) {
  // Returning here matters: without it the id would be pushed and then the first copy removed,
  // which would move it to the end of the same list.
  if (from == to) return;
  (EnsureLoadCase(to).*list).push_back(id);
  if (auto old = m_loadCases.find(from); old != m_loadCases.end()) RemoveId(old->second.*list, id);
}

void ZarpModel2D::RemoveId(std::vector<int32_t>& list, int32_t id) {
  auto it = std::find(list.begin(), list.end(), id);
  if (it != list.end()) list.erase(it);
}

HRESULT ZarpModel2D::GetLoadCaseCount(LONG* n) {
  if (AnyNull(n)) return S_FALSE;
  *n = static_cast<LONG>(m_loadCases.size());
  return S_OK;
}

HRESULT ZarpModel2D::ResetLoadCases() {
  m_loadCaseCursor.Reset();
  return S_OK;
}

// The cursor set by ResetLoadCases walks m_loadCases in key order. Each call hands out a newly
// allocated BSTR, which the caller owns and must free.
HRESULT ZarpModel2D::NextLoadCase(BSTR* name, VARIANT_BOOL* ok) {
  if (AnyNull(name, ok)) return S_FALSE;
  auto* entry = m_loadCaseCursor.Next(m_loadCases);
  if (!entry) return Answer(ok, false);
  *name = entry->first.AllocSysString();
  return Answer(ok, true);
}

HRESULT ZarpModel2D::AddLoadCase(BSTR name, VARIANT_BOOL* ok) {
  if (AnyNull(ok)) return S_FALSE;
  const CString key = CString::FromBstr(name);
  // An existing name is refused rather than merged, so AddLoadCase never touches the loads of a
  // case that is already there.
  if (m_loadCases.count(key)) return Answer(ok, false);
  EnsureLoadCase(key);
  return Answer(ok, true);
}

HRESULT ZarpModel2D::DeleteLoadCase(BSTR name, VARIANT_BOOL* ok) {
  if (AnyNull(ok)) return S_FALSE;
  auto it = m_loadCases.find(CString::FromBstr(name));
  if (it == m_loadCases.end()) return Answer(ok, false);
  // The loads go directly: no other case is touched. The linked mesh holds
  // pieces of the edge loads, so it is told once when edge or contour loads
  // went (as their own deletions would).
  const bool meshLoads = !it->second.edgeLoadIds.empty() || !it->second.contourLoadIds.empty();
  for (int32_t id : it->second.nodeLoadIds) m_nodeLoads.erase(id);
  for (int32_t id : it->second.edgeLoadIds) m_edgeLoads.erase(id);
  for (int32_t id : it->second.contourLoadIds) m_contourLoads.erase(id);
  // The case is erased only after the three loops, because they read its id lists through it.
  m_loadCases.erase(it);
  if (meshLoads) NotifyMesh();
  return Answer(ok, true);
}

HRESULT ZarpModel2D::RenameLoadCase(BSTR oldName, BSTR newName, VARIANT_BOOL* ok) {
  if (AnyNull(ok)) return S_FALSE;
  const CString to = CString::FromBstr(newName);
  // The new name is checked before the old one. Renaming a case to its own name is therefore
  // refused: for "A" to "A", the count of "A" is 1 and the answer is false.
  if (m_loadCases.count(to)) return Answer(ok, false);
  auto it = m_loadCases.find(CString::FromBstr(oldName));
  if (it == m_loadCases.end()) return Answer(ok, false);
  // Case records are keyed by name, so a rename has to erase and insert again. The record is
  // copied first because erasing invalidates it, and each load's own case name is changed to match
  // the new key.
  LoadCase lc = it->second;
  for (int32_t id : lc.nodeLoadIds)
    if (auto l = m_nodeLoads.find(id); l != m_nodeLoads.end()) l->second.loadCase = to;
  for (int32_t id : lc.edgeLoadIds)
    if (auto l = m_edgeLoads.find(id); l != m_edgeLoads.end()) l->second.loadCase = to;
  for (int32_t id : lc.contourLoadIds)
    if (auto l = m_contourLoads.find(id); l != m_contourLoads.end()) l->second.loadCase = to;
  lc.name = to;
  m_loadCases.erase(it);
  m_loadCases.emplace(to, std::move(lc));
  return Answer(ok, true);
}

HRESULT ZarpModel2D::LoadCaseExists(BSTR name, VARIANT_BOOL* exists) {
  if (AnyNull(exists)) return S_FALSE;
  *exists = ToFlag(m_loadCases.count(CString::FromBstr(name)) != 0);
  return S_OK;
}
