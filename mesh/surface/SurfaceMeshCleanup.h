#pragma once
// Clean-up of a surface mesh held in a ModContour (possibly curved in space).
// The operations are contour members, declared with ModContour and defined in
// SurfaceMeshCleanup.cpp:
//
//   ImproveSurfaceMesh(mergeMixed, mergeFour, consolidate)
//       MergeAroundLowValenceNodes when either merge flag is set, then, with
//       consolidate, OrientAndConsolidate; true when either reported success.
//
//   MergeAroundLowValenceNodes(mergeMixed, mergeFour) -> true
//       Removes interior nodes of low valence: a node whose elements are one
//       triangle and one quadrilateral (mergeMixed), three triangles
//       (mergeMixed) or four triangles (mergeFour), none of them touched by an
//       earlier merge of the pass, is merged when it is interior, has a valid
//       node frame and all its neighbours lie in its tangent plane
//       (NeighboursInTangentPlane). Its elements are replaced by one element
//       over its neighbours, ordered counter-clockwise about its normal
//       (OrderNodesAroundFrame) and oriented along it (OrientElement). The
//       replaced elements' places are reused for the new elements and the
//       rest emptied; the merged node stays in the node list, used by no
//       element. The incidence is built once, before the pass.
//
//   NeighboursInTangentPlane(frame, nodes)
//       every node's position, in the frame, has |z| <= 100 x tol.
//
//   OrderNodesAroundFrame(frame, nodes)
//       reorders the nodes by decreasing PseudoAngle of their (x, y) in the
//       frame (the earlier one first on ties): counter-clockwise about the
//       frame's z axis, starting from its x axis.
//
//   OrientElement(element, direction)
//       when the element's normal (ModContour::GetElementNormal) points
//       against direction, its node list is reversed behind its first node:
//       (first, second, ..., last) becomes (first, last, ..., second). An
//       element without a normal, or a direction of zero length, leaves the
//       order as it is.
//
//   OrientAndConsolidate()
//       merges triangle pairs into quadrilaterals with the consolidation
//       engine (QuadConsolidator, threshold -0.3) over the contour, read
//       through a local system laid in the tangent plane of node 0 while the
//       engine runs (the contour's own system is put back afterwards), then
//       orients every element of more than 2 nodes along the normal of its
//       first node. True when the engine answered 0. Holds the run lock: the
//       engine works through the pipeline's callback bridge.
//
// tol is the global geometric tolerance. Node and element indices are 0-based.

// With (dx, dy) = (x - x0, y - y0) and e its length: 0 when e <= tol;
// dx / e + 1 when dy >= 0; -dx / e - 1 otherwise. Falls from 2 to -2 as the
// direction turns counter-clockwise from the x axis through a full turn.
double PseudoAngle(double x0, double y0, double x, double y);
