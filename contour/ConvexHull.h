#pragma once
// Convex hull of a polygon's points by gift wrapping with pseudo-angles, and
// the clustering of segments that touch each other.
//
// Polygon2D::ConvexHullPoints() (declared with the class): the hull vertices,
// counter-clockwise from the lowest point (least y, then least x, the first of
// equal points); points on a hull edge between two hull vertices are left
// out (the farther of collinear candidates wins), and a point repeated
// appears once. Empty for no points. The polygon's tolerance is not used.
// Polygon2D::ConvexHullIndices(): the positions of the same vertices in the
// polygon's list.

#include <cstdint>
#include <vector>

#include "geometry/Point2D.h"
#include "geometry/Polygon2D.h"

// Segments are consecutive point pairs (segment k from point 2k to 2k + 1; an
// odd last point is ignored). Two segments touch when they cross
// (Segment2D::Crosses) or an end of one lies nearer than tol to the other
// (Segment2D::DistanceToPoint). clusters is cleared and receives one list per
// group of touching segments, each in increasing order, the groups ordered by
// their first segment. Returns the number of clusters.
std::int32_t ClusterTouchingSegments(const std::vector<Point2D>& points,
                                     std::vector<std::vector<std::uint64_t>>& clusters, double tol);
