/*
 * Constructs the meshing step's front object; a null options or size-record pointer falls back to
 * the implementation object's own copy.
 */
#include "mesh/MeshMesh.h"

MeshMesh::MeshMesh(MeshPrep* prep, ModContour* structure, QUARNOPT* options, MeshSizeRecord* sizeRecord)
    : structure(structure),
      options(options),
      sizeRecord(sizeRecord),
      impl(std::make_unique<d4MeshMesh>(this)),
      prep(prep) {
  if (this->options == nullptr) this->options = &impl->options;
  if (this->sizeRecord == nullptr) this->sizeRecord = &impl->sizeRecord;
  impl->options.Copy(*this->options);
  impl->sizeRecord = *this->sizeRecord;
}
