/*
 * Measures, for one load case, how far each connected part's loads plus reactions fail to cancel
 * on its three rigid motions, and keeps the worst part and motion. The first pass gathers per part
 * and motion the signed resultant and the summed absolute load terms. The second finds the largest
 * load resultant of all parts, so an unloaded part can be measured against it, then compares every
 * part's ratios.
 */
#include "fem/coreLoadBalance.h"

#include <cmath>
#include <cstddef>

#include "fem/coreStructureParts.h"

// An error of 1e-6 gives 6 digits; an error of 0, meaning nothing was unbalanced, falls through to
// 17.
double coreLoadBalance::Digits() const { return error > 1e-17 ? -std::log10(error) : 17.0; }

coreLoadBalance MeasureLoadBalance(const coreStructureParts& parts, int32_t dofs, const std::vector<double>& F,
                                   const std::map<int32_t, std::vector<double>>& reactions) {
  coreLoadBalance result;
  if (dofs != 2 && dofs != 3) return result;
  const auto d = static_cast<size_t>(dofs);
  struct Sums {
    double unbalanced[3] = {0.0, 0.0, 0.0};
    double loads[3] = {0.0, 0.0, 0.0};
  };
  std::vector<Sums> sums(parts.parts.size());
  double phi[3];
  for (size_t p = 0; p < parts.parts.size(); ++p) {
    const coreStructurePart& part = parts.parts[p];
    for (int32_t node : part.nodes) {
      const auto i = static_cast<size_t>(node);
      // A node whose dofs would lie past the end of F adds to no sum.
      if ((i + 1) * d > F.size()) continue;
      const auto found = reactions.find(node);
      // Reactions count only when the node has at least d of them; otherwise the node is treated
      // as unrestrained.
      const std::vector<double>* R = found != reactions.end() && found->second.size() >= d ? &found->second : nullptr;
      for (int32_t mode = 0; mode < 3; ++mode) {
        RigidMotionAt(part.frame, dofs, mode, parts.x[i], parts.y[i], phi);
        for (size_t k = 0; k < d; ++k) {
          const double load = F[i * d + k];
          sums[p].unbalanced[mode] += phi[k] * (load + (R != nullptr ? (*R)[k] : 0.0));
          sums[p].loads[mode] += std::fabs(phi[k] * load);
        }
      }
    }
  }
  double allLoads = 0.0;
  for (const Sums& s : sums)
    for (double v : s.loads) allLoads = std::fmax(allLoads, v);
  for (size_t p = 0; p < sums.size(); ++p) {
    double loads = 0.0;
    for (double v : sums[p].loads) loads = std::fmax(loads, v);
    if (!(loads > 0.0)) loads = allLoads;
    for (int32_t mode = 0; mode < 3; ++mode) {
      const double unbalanced = std::fabs(sums[p].unbalanced[mode]);
      if (!(unbalanced > 0.0)) continue;
      // Without any load, any resultant at all is no balance.
      const double error = loads > 0.0 ? unbalanced / loads : INFINITY;
      // The kept error starts at 0, so only a strictly larger ratio replaces it; the negated test
      // also takes a NaN ratio.
      if (!(error <= result.error)) {
        result.error = error;
        result.part = static_cast<int32_t>(p);
        result.motion = mode;
        result.unbalanced = unbalanced;
        result.loads = loads;
      }
    }
  }
  return result;
}
