/*
 * Builds the border provider's contours and hands them to the preparation step. The constructor
 * turns every point list after the first into an owned contour at the same index. A null entry 0
 * stands for the meshed region's own border. SelectContour stores a contour number, and
 * GetContourPiece then answers a caller-owned clone of the entry one below it.
 */
#include "mesh/pipeline/BorderStructureProvider.h"

#include <new>

#include "geometry/GeomTolerance.h"
#include "modeller/kernel/ModContour.h"

void ModContour::SetInputNodesFromPoints(const std::vector<Point3D>& points) {
  // Clearing first means a second call replaces the nodes instead of adding to them.
  inputNodes.clear();
  inputNodes.reserve(points.size());
  for (const Point3D& p : points) inputNodes.emplace_back(p);
}

ExtBorderStructureInterface::ExtBorderStructureInterface(const std::vector<std::vector<Point3D>>& pointLists) {
  // This placeholder for the first list keeps entry i paired with pointLists[i], so contour number
  // k reads entry k - 1.
  contours_.emplace_back();
  for (std::size_t i = 1; i < pointLists.size(); ++i) {
    std::unique_ptr<ModContour> c;
    try {
      c = std::make_unique<ModContour>();
      c->SetInputNodesFromPoints(pointLists[i]);
    } catch (const std::bad_alloc&) {
      // The null entry still takes its place, so later contours keep their indices.
      c.reset();
    }
    contours_.push_back(std::move(c));
  }
}

ExtBorderStructureInterface::~ExtBorderStructureInterface() = default;

const ModContour* ExtBorderStructureInterface::Contour(std::int32_t entry) const {
  if (entry < 0 || static_cast<std::size_t>(entry) >= contours_.size()) return nullptr;
  return contours_[static_cast<std::size_t>(entry)].get();
}

ModContour* ExtBorderStructureInterface::GetContourPiece(std::int32_t /*piece*/, ModContourInfo* /*info*/) {
  // Contour number 3 reads entry 2, which holds pointLists[2]; numbers 0 and 1 fall out here or
  // through the null entry 0.
  if (selected_ <= 0 || static_cast<std::size_t>(selected_ - 1) >= contours_.size()) return nullptr;
  ModContour* c = contours_[static_cast<std::size_t>(selected_ - 1)].get();
  // Release hands ownership of the clone to the caller, while the stored contour stays with the
  // provider.
  return c != nullptr ? CloneAs<ModContour>(*c, 0).release() : nullptr;
}

std::int32_t ExtBorderStructureInterface::IsContourUsable(std::int32_t contour) { return contour > 1 ? 1 : 0; }

std::int32_t ExtBorderStructureInterface::GetContourCount() { return static_cast<std::int32_t>(contours_.size()); }

std::int32_t ExtBorderStructureInterface::SelectContour(std::int32_t contour) {
  selected_ = contour;
  return 1;
}

double ExtBorderStructureInterface::GetTolerance() { return GetGeomTolerance(); }
