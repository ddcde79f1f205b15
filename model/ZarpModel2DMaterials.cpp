// Default and per-contour materials and thicknesses, the library of materials
// and sections with per-edge assignments, and the model scale.
#include "model/ModelResult.h"
#include "model/ZarpModel2D.h"

HRESULT ZarpModel2D::SetDefaultMaterial(BSTR name, double E, double nu, double third,
                                        VARIANT_BOOL* ok) {
  // A null ok returns S_FALSE before anything else, so nothing is stored and no answer is given.
  if (AnyNull(ok)) return S_FALSE;
  // If AllFinite rejects E, nu or third, the call answers false and the previous default material
  // stays as it was.
  if (!AllFinite(E, nu, third)) return Answer(ok, false);
  // The whole record is replaced, name included. No per-contour material set earlier is changed by
  // this.
  m_defaultMaterial = ContourMaterial{CString::FromBstr(name), E, nu, third};
  return Answer(ok, true);
}

HRESULT ZarpModel2D::GetDefaultMaterial(BSTR* name, double* E, double* nu, double* third,
                                        VARIANT_BOOL* ok) {
  // All five outputs must be non-null. The answer is always true because a default material is
  // always held, even if it was never set.
  if (AnyNull(name, E, nu, third, ok)) return S_FALSE;
  *name = m_defaultMaterial.name.AllocSysString();
  *E = m_defaultMaterial.E;
  *nu = m_defaultMaterial.nu;
  *third = m_defaultMaterial.third;
  return Answer(ok, true);
}

HRESULT ZarpModel2D::get_DefaultThickness(double* t) {
  if (AnyNull(t)) return S_FALSE;
  *t = m_defaultThickness;
  return S_OK;
}

HRESULT ZarpModel2D::put_DefaultThickness(double t) {
  // There is no ok flag here: a thickness that IsValidThickness rejects shows only as S_FALSE, and
  // the old thickness stays.
  if (!IsValidThickness(t)) return S_FALSE;
  m_defaultThickness = t;
  return S_OK;
}

HRESULT ZarpModel2D::SetContourMaterial(LONG contour, BSTR name, double E, double nu, double third,
                                        VARIANT_BOOL* ok) {
  if (AnyNull(ok)) return S_FALSE;
  // The contour must already be in m_contours, so a material is never stored for an unknown id.
  if (!m_contours.count(contour) || !AllFinite(E, nu, third)) return Answer(ok, false);
  // Overwrites any earlier material of this contour and leaves the default material untouched.
  m_contourMaterials[contour] = ContourMaterial{CString::FromBstr(name), E, nu, third};
  return Answer(ok, true);
}

HRESULT ZarpModel2D::SetContourThickness(LONG contour, double t, VARIANT_BOOL* ok) {
  if (AnyNull(ok)) return S_FALSE;
  // Same rule as for materials: the contour must exist, and IsValidThickness must accept t.
  if (!m_contours.count(contour) || !IsValidThickness(t)) return Answer(ok, false);
  m_contourThicknesses[contour] = t;
  return Answer(ok, true);
}

HRESULT ZarpModel2D::GetContourMaterial(LONG contour, BSTR* name, double* E, double* nu,
                                        double* third, VARIANT_BOOL* ok) {
  if (AnyNull(name, E, nu, third, ok)) return S_FALSE;
  auto it = m_contourMaterials.find(contour);
  // A contour without its own material gets an empty name and zeros, not the default material. The
  // caller sees ok false and can fall back to GetDefaultMaterial itself.
  const ContourMaterial none{CString(), 0.0, 0.0, 0.0};
  const ContourMaterial& m = it == m_contourMaterials.end() ? none : it->second;
  *name = m.name.AllocSysString();
  *E = m.E;
  *nu = m.nu;
  *third = m.third;
  // The outputs are always written, but ok is true only when the contour has its own entry.
  return Answer(ok, it != m_contourMaterials.end());
}

HRESULT ZarpModel2D::GetContourThickness(LONG contour, double* t, VARIANT_BOOL* ok) {
  if (AnyNull(t, ok)) return S_FALSE;
  auto it = m_contourThicknesses.find(contour);
  *t = it == m_contourThicknesses.end() ? 0.0 : it->second;
  // An unset contour reads as thickness 0.0 with ok false, not as the default thickness.
  return Answer(ok, it != m_contourThicknesses.end());
}

HRESULT ZarpModel2D::DefineMaterial(BSTR name, double E, double G, double third,
                                    VARIANT_BOOL* ok) {
  if (AnyNull(ok)) return S_FALSE;
  if (!AllFinite(E, G, third)) return Answer(ok, false);
  // The library is keyed by name, so redefining a name replaces its values. Edge assignments name
  // materials, so they see the new values.
  m_materials[CString::FromBstr(name)] = MaterialDef{E, G, third};
  return Answer(ok, true);
}

HRESULT ZarpModel2D::DefineMaterialNu(BSTR name, double E, double nu, double third,
                                      VARIANT_BOOL* ok) {
  if (AnyNull(ok)) return S_FALSE;
  if (!AllFinite(E, nu, third)) return Answer(ok, false);
  // Poisson's ratio is turned into the shear modulus G = E / (2(1 + nu)), so the library holds E
  // and G either way. For example, E = 210000 and nu = 0.3 give G = 210000 / 2.6 ≈ 80769.2.
  m_materials[CString::FromBstr(name)] = MaterialDef{E, E / (2.0 * (1.0 + nu)), third};
  return Answer(ok, true);
}

HRESULT ZarpModel2D::DefineSection(BSTR name, double first, double second, VARIANT_BOOL* ok) {
  if (AnyNull(ok)) return S_FALSE;
  if (!AllFinite(first, second)) return Answer(ok, false);
  // As with materials, an existing section name is overwritten.
  m_sections[CString::FromBstr(name)] = SectionDef{first, second};
  return Answer(ok, true);
}

HRESULT ZarpModel2D::AssignEdgeMaterialSection(LONG edge, BSTR material, BSTR section,
                                               VARIANT_BOOL* ok) {
  if (AnyNull(ok)) return S_FALSE;
  // The names are converted before the lookups so they use the same key form as DefineMaterial and
  // DefineSection.
  EdgeAssignment a{CString::FromBstr(material), CString::FromBstr(section)};
  // The material, the section and the edge must all exist when the assignment is made. Any one
  // missing refuses the whole assignment and leaves a previous one in place.
  if (!m_materials.count(a.material) || !m_sections.count(a.section) || !m_edges.count(edge))
    return Answer(ok, false);
  m_edgeAssignments[edge] = a;
  return Answer(ok, true);
}

HRESULT ZarpModel2D::RemoveEdgeAssignment(LONG edge, VARIANT_BOOL* ok) {
  if (AnyNull(ok)) return S_FALSE;
  // ok tells whether the edge had an assignment; removing from an unassigned edge answers false.
  return Answer(ok, m_edgeAssignments.erase(edge) != 0);
}

HRESULT ZarpModel2D::ResetMaterials() {
  // Rewinds the cursor that NextMaterial advances, so the next walk starts from the first library
  // entry.
  m_materialCursor.Reset();
  return S_OK;
}

HRESULT ZarpModel2D::NextMaterial(BSTR* name, double* E, double* G, double* third,
                                  VARIANT_BOOL* ok) {
  if (AnyNull(name, E, G, third, ok)) return S_FALSE;
  // Next returns null once the library is exhausted. The outputs are then left untouched and ok is
  // false.
  auto* entry = m_materialCursor.Next(m_materials);
  if (!entry) return Answer(ok, false);
  *name = entry->first.AllocSysString();
  *E = entry->second.E;
  *G = entry->second.G;
  *third = entry->second.third;
  return Answer(ok, true);
}

HRESULT ZarpModel2D::ResetSections() {
  m_sectionCursor.Reset();
  return S_OK;
}

HRESULT ZarpModel2D::NextSection(BSTR* name, double* first, double* second, VARIANT_BOOL* ok) {
  if (AnyNull(name, first, second, ok)) return S_FALSE;
  auto* entry = m_sectionCursor.Next(m_sections);
  if (!entry) return Answer(ok, false);
  *name = entry->first.AllocSysString();
  *first = entry->second.first;
  *second = entry->second.second;
  return Answer(ok, true);
}

HRESULT ZarpModel2D::ResetEdgeAssignments() {
  m_edgeAssignmentCursor.Reset();
  return S_OK;
}

HRESULT ZarpModel2D::NextEdgeAssignment(LONG* edge, BSTR* material, BSTR* section,
                                        VARIANT_BOOL* ok) {
  if (AnyNull(edge, material, section, ok)) return S_FALSE;
  // Each call yields one edge and its two names until Next returns null; ResetEdgeAssignments
  // starts the walk again.
  auto* entry = m_edgeAssignmentCursor.Next(m_edgeAssignments);
  if (!entry) return Answer(ok, false);
  *edge = entry->first;
  *material = entry->second.material.AllocSysString();
  *section = entry->second.section.AllocSysString();
  return Answer(ok, true);
}

HRESULT ZarpModel2D::GetMaterial(BSTR name, double* E, double* G, double* third,
                                 VARIANT_BOOL* ok) {
  if (AnyNull(E, G, third, ok)) return S_FALSE;
  auto it = m_materials.find(CString::FromBstr(name));
  // An unknown name answers false and leaves E, G and third untouched.
  if (it == m_materials.end()) return Answer(ok, false);
  *E = it->second.E;
  *G = it->second.G;
  *third = it->second.third;
  return Answer(ok, true);
}

HRESULT ZarpModel2D::GetSection(BSTR name, double* first, double* second, VARIANT_BOOL* ok) {
  if (AnyNull(first, second, ok)) return S_FALSE;
  auto it = m_sections.find(CString::FromBstr(name));
  if (it == m_sections.end()) return Answer(ok, false);
  *first = it->second.first;
  *second = it->second.second;
  return Answer(ok, true);
}

HRESULT ZarpModel2D::GetEdgeAssignment(LONG edge, BSTR* material, BSTR* section,
                                       VARIANT_BOOL* ok) {
  if (AnyNull(material, section, ok)) return S_FALSE;
  auto it = m_edgeAssignments.find(edge);
  if (it == m_edgeAssignments.end()) return Answer(ok, false);
  *material = it->second.material.AllocSysString();
  *section = it->second.section.AllocSysString();
  return Answer(ok, true);
}

HRESULT ZarpModel2D::get_ModelScale(double* scale) {
  if (AnyNull(scale)) return S_FALSE;
  *scale = m_modelScale;
  return S_OK;
}

HRESULT ZarpModel2D::put_ModelScale(double scale) {
  // Stored as given, with no range or finiteness check, unlike the thickness setters.
  m_modelScale = scale;
  return S_OK;
}
