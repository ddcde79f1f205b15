#pragma once
// The modeller objects' process-wide state, in one place: the explode buffer
// (installed as the kernel's explode-buffer hook while this state lives), the
// default system that a composite without children answers, and the point
// into which the edge-node handles of a host definition are copied.
//
// One instance for the process (ModellerObjectsState()), created at start-up
// (or first use) after the kernel's state and destroyed at exit before it.
// Nothing here is synchronised: the modeller is used from one thread at a
// time.

#include "geometry/Point3D.h"
#include "modeller/kernel/ModLCS.h"
#include "modeller/objects/ModStaticExplodeBuffer.h"

struct ModellerObjectsProcessState {
  // Installs explodeBuffer as ModellerState().explodeBuffer.
  ModellerObjectsProcessState();
  // Removes it from the kernel's state again.
  ~ModellerObjectsProcessState();
  ModellerObjectsProcessState(const ModellerObjectsProcessState&) = delete;
  ModellerObjectsProcessState& operator=(const ModellerObjectsProcessState&) = delete;

  ModStaticExplodeBuffer explodeBuffer;
  // The identity system of a composite without children.
  ModLCS emptyCompositeLcs;
  // The answer of a host definition's edge-node handles.
  Point3D hostEdgeNodePoint;
};

ModellerObjectsProcessState& ModellerObjectsState();
