/*
 * Builds the boundary node list of the meshed contour and, for the Coons method, cuts it into
 * three or four sides. The input nodes become structure nodes, each with division pairs and one
 * record per list item; for methods other than Coons that list is s0. Unless skipSync is set, the
 * outer and hole lists are synchronised. Corners are searched on the plain node loop and put in
 * the list's direction by OrientCornerSequence. Each side is then copied between consecutive
 * corners from a list doubled so a side may wrap past its end, with mode-1 division counts
 * recomputed from divisionsU or divisionsV, before BalanceCoonsSides gets all sides.
 */
#include "mesh/pipeline/CoonsSides.h"

#include <algorithm>

#include "geometry/PolygonPredicates.h"
#include "mesh/pipeline/BoundaryNodeLists.h"
#include "mesh/pipeline/CoonsCorners.h"
#include "mesh/pipeline/MeshMesh.h"
#include "mesh/pipeline/MeshPrep.h"
#include "mesh/pipeline/StaticCallbacks.h"
#include "mesh/engines/ContourMeasures.h"
#include "modeller/kernel/ModContour.h"

namespace {

// Position of the first node item equal to v (commands and division pairs
// passed over), or -1.
std::ptrdiff_t FindNodeItem(const std::vector<std::int32_t>& list, std::int32_t v) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::int32_t item = list[i];
    // The count after a -2 is a number too and could equal v, so it is stepped over; commands
    // (other negatives) and 0 never pass the v > 0 test.
    if (item == -2) {
      ++i;
      continue;
    }
    if (item > 0 && item == v) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

// The items of list from the first node item equal to from to the next node
// item equal to to, both included, division pairs kept (with their positions
// in list), closed with 0.
std::vector<std::int32_t> RunBetween(const std::vector<std::int32_t>& list, std::int32_t from, std::int32_t to,
                                     std::vector<std::size_t>* countPositions) {
  std::vector<std::int32_t> run;
  bool started = false;
  // Pairs before from are dropped with their counts; after from each pair is copied and its
  // count's position in list recorded, so the caller can reach that count's record. Since to is
  // only looked for after from, from == to gives the whole turn from that node to its next
  // occurrence, which needs a list holding it twice.
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::int32_t v = list[i];
    if (v == -2) {
      if (started && i + 1 < list.size()) {
        run.push_back(-2);
        run.push_back(list[i + 1]);
        if (countPositions != nullptr) countPositions->push_back(i + 1);
      }
      ++i;
      continue;
    }
    if (!started) {
      if (v > 0 && v == from) {
        started = true;
        run.push_back(v);
      }
      continue;
    }
    // A 0 ends the list; a run that never meets to stops here and is closed with 0 like any other.
    if (v == 0) break;
    if (v > 0) {
      run.push_back(v);
      if (v == to) break;
    }
  }
  run.push_back(0);
  return run;
}

// How often v appears as a node item, the counts of division pairs passed over.
std::int32_t CountNodeItems(const std::vector<std::int32_t>& list, std::int32_t v) {
  std::int32_t n = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == -2) {
      ++i;
      continue;
    }
    if (list[i] > 0 && list[i] == v) ++n;
  }
  return n;
}

}  // namespace

void OrientCornerSequence(std::array<std::int32_t, 6>& c, const std::vector<std::int32_t>& list) {
  std::int32_t forward = 0, backward = 0;
  // The quadrilateral form {a, b, c, d, a, 0} finds c[5] = 0 at j = 4, so n = 5; a triangle {a, b,
  // c, a, 0} stops at j = 3 with n = 4.
  std::size_t n = 5;
  for (std::size_t j = 0; j <= 4; ++j) {
    if (c[j + 1] == 0) {
      n = j + 1;
      break;
    }
    // Pairs compare first occurrences; a pair with a node not in the list counts as forward. With
    // a, b, c, d at positions 0, 1, 2, 3 the corners a, b, c, d, a give 3 forward to 1 backward
    // and stay; a, d, c, b, a gives 1 to 3 and becomes a, b, c, d, a.
    const std::ptrdiff_t a = FindNodeItem(list, c[j]);
    const std::ptrdiff_t b = FindNodeItem(list, c[j + 1]);
    if (a >= 0 && b >= 0 && a > b)
      ++backward;
    else
      ++forward;
  }
  // A tie keeps the order.
  if (backward > forward) std::reverse(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(n));
}

std::int32_t MeshGener::BuildCoonsSides(std::vector<std::int32_t>& s0, std::vector<std::int32_t>& s1,
                                        std::vector<std::int32_t>& s2, std::vector<std::int32_t>& s3) {
  s0.clear();
  s1.clear();
  s2.clear();
  s3.clear();
  MeshMesh& step = *owner;
  ModContour* structure = step.structure;
  const QUARNOPT& o = *step.options;
  // Without a structure every side stays empty and the call still answers 1.
  if (structure == nullptr) return 1;
  const bool coons = o.method == QUARN_METHOD_COONS;
  std::vector<std::int32_t> full;
  // For Coons the boundary list is built apart in full and only the sides go out, so s0 gets
  // nothing here.
  std::vector<std::int32_t>& target = coons ? full : s0;
  const bool quadratic = o.quadratic == 1;
  std::vector<DefNodeDataset> records;

  // Structure nodes of the input nodes and the boundary's turn.
  std::vector<std::int32_t> numbers;
  bool reverse = false;
  const bool made = coons || o.method == QUARN_METHOD_DELAUNAY;
  // For these two methods the nodes are made first so the turn of their plain loop is known before
  // the list is built; reverse is set when the orientation answers 1.
  if (made) {
    for (const ModContourNode& n : structure->inputNodes) {
      const Point3D p = structure->TransformPoint(n.position);
      numbers.push_back(StaticAddNode(p.x, p.y, p.z, 1));
    }
    numbers.push_back(0);
    const std::vector<std::int32_t> loop = PlainNodeLoop(numbers);
    reverse = NodeContourOrientation(loop.data(), &StaticNodeCoordsNormalized) == 1;
  }
  for (std::size_t i = 0; i < structure->inputNodes.size(); ++i) {
    const ModContourNode& n = structure->inputNodes[i];
    std::int32_t v = 0;
    if (made) {
      v = numbers[i];
    } else {
      const Point3D p = structure->TransformPoint(n.position);
      v = StaticAddNode(p.x, p.y, p.z, 1);
    }
    target.push_back(v);
    records.push_back(n.dataset);
    const std::int32_t k = n.dataset.divisionCount;
    // Each item of the pair gets the node's record too, so records matches the list items one to
    // one before its 0. With quadratic on, k = 3 writes 7 and k = 0 writes 1.
    if (k > 0 || quadratic || o.divisionsV > 0) {
      target.push_back(-2);
      target.push_back(quadratic ? 2 * k + 1 : k);
      records.push_back(n.dataset);
      records.push_back(n.dataset);
    }
  }
  target.push_back(0);
  if (reverse) ReverseNodeList(target);

  MeshPrep* prep = step.prep;
  d4MeshPrep& d = *prep->impl;
  // The outer list is synchronised as contour 0 with its records, then each hole list j as contour
  // j + 1 with that hole's user nodes when it has any, else none.
  if (o.skipSync == 0) {
    // A loop's own nodes are not taken onto its other sides (they lie apart
    // from them unless they touch them within the tolerance).
    d.synchronizer.SynchronizeContour(0, target, d.NodesToSynchronize(target, d.outerUserNodes), &records);
    for (std::size_t j = 0; j < d.holeNodeLists.size(); ++j) {
      static const std::vector<std::int32_t> none;
      const std::vector<std::int32_t>& extra = j < d.holeUserNodes.size() ? d.holeUserNodes[j] : none;
      const std::vector<std::int32_t> nodes = d.NodesToSynchronize(d.holeNodeLists[j], extra);
      d.synchronizer.SynchronizeContour(static_cast<std::int32_t>(j) + 1, d.holeNodeLists[j], nodes, nullptr);
    }
  }
  if (!coons) return 1;

  // Copied before the doubling below, so the balancing gets the single turn.
  const std::vector<std::int32_t> whole = full;  // for the balancing
  const std::vector<std::int32_t> loop = PlainNodeLoop(full);
  const bool three = IsShortCodeBelow3(d.options.coonsVariant);
  std::array<std::int32_t, 6> c{};
  std::int32_t usedPredefined = 0, swap = 0, index = -1;
  double q = 0.0;
  // Corners fill c with the first repeated after the last and a 0 after that, the form
  // OrientCornerSequence and the side loop read: {a, b, c, a, 0} or {a, b, c, d, a, 0}.
  if (three) {
    q = d.FindTriangleCorners(loop, &c[0], &c[1], &c[2], true, &usedPredefined);
    c[3] = c[0];
    c[4] = 0;
  } else {
    q = d.FindQuadCorners(loop, &c[0], &c[1], &c[2], &c[3], true, &usedPredefined);
    if (q < 0.1) q = FindConvexCorners(&d, structure, 4, loop, &c[0], &c[1], &c[2], &c[3], true, &usedPredefined);
    c[4] = c[0];
    c[5] = 0;
  }
  // A quality of 0.1 or less (or NaN) returns with every side empty.
  if (!(q > 0.1)) return 1;
  // The search's own order is kept for matching the predefined corners below.
  const std::array<std::int32_t, 6> original = c;
  OrientCornerSequence(c, full);

  // full runs twice round the boundary, its records aligned.
  if (!full.empty() && full.back() == 0) {
    // once is the list without its 0; the 0 becomes once's first item and the rest follows, so
    // full is once twice, then 0. With L records for L items, records gains its first L - 1, so
    // records[L + j] = records[j]; only the second turn's last item has none, which the at <
    // records.size() test covers.
    const std::vector<std::int32_t> once(full.begin(), full.end() - 1);
    full.back() = once.front();
    full.insert(full.end(), once.begin() + 1, once.end());
    full.push_back(0);
    if (!records.empty()) {
      const std::vector<DefNodeDataset> first(records.begin(), records.end() - 1);
      records.insert(records.end(), first.begin(), first.end());
    }
  }

  const std::int32_t d1 = o.divisionsU;
  std::int32_t d2 = o.divisionsV;
  // Variants 0 and 1 use divisionsU in both directions.
  if (o.coonsVariant == 0 || o.coonsVariant == 1) d2 = d1;
  const std::size_t sides = three ? 3 : 4;
  std::vector<std::int32_t>* out[4] = {&s0, &s1, &s2, &s3};
  for (std::size_t p = 0; p < sides; ++p) {
    std::vector<std::size_t> countPositions;
    const std::vector<std::int32_t> run = RunBetween(full, c[p], c[p + 1], &countPositions);
    // Only with predefined corners is the division assignment worked out, from the first side:
    // swap and index decide which sides take divisionsU and which divisionsV.
    if (p == 0 && usedPredefined != 0) {
      index = 2;
      for (std::int32_t i = 0; i <= (three ? 1 : 0); ++i) {
        std::vector<std::int32_t> t = run;
        if (three) {
          swap = 1;
          t = RunBetween(full, c[static_cast<std::size_t>(i)], c[static_cast<std::size_t>(i) + 1], nullptr);
        }
        // hits == 2 takes the first consecutive pair of the search's corners found in the run. For
        // four sides a match at pair 0 or 2 sets swap; for three, swap is always set and index
        // becomes i when that first pair is pair 0, else stays 2.
        for (std::size_t k = 0; k + 1 < original.size() && original[k + 1] != 0; ++k) {
          const std::int32_t hits = CountNodeItems(t, original[k]) + CountNodeItems(t, original[k + 1]);
          if (hits == 2) {
            if (!three && (k == 0 || k == 2)) swap = 1;
            if (three && k == 0) index = i;
            break;
          }
        }
      }
    }
    // The side list, division counts recomputed from divisionsU and
    // divisionsV where they were computed from the size.
    std::vector<std::int32_t>& side = *out[p];
    const double length = d.NodeListLength3D(run);
    std::size_t marker = 0;
    for (std::size_t i = 0; i + 1 < run.size(); ++i) {
      if (run[i] != -2) {
        side.push_back(run[i]);
        continue;
      }
      std::int32_t k = run[i + 1];
      // countPositions holds, in order, the list position of each copied pair's count, so marker
      // finds the record of the pair at i.
      const std::size_t at = marker < countPositions.size() ? countPositions[marker] : 0;
      ++marker;
      // Recomputed only with divisionsV set, for a pair whose record is in division mode 1 and
      // that has a node before and after it in the run.
      if (d2 > 0 && at < records.size() && records[at].divisionMode == 1 && i >= 1 && i + 2 < run.size()) {
        double px = 0.0, py = 0.0, pz = 0.0, qx = 0.0, qy = 0.0, qz = 0.0;
        StaticGetNode(run[i - 1], &px, &py, &pz);
        StaticGetNode(run[i + 2], &qx, &qy, &qz);
        std::int32_t n = 0;
        // Four sides: sides 0 and 2 ask for divisionsV and sides 1 and 3 for divisionsU, the other
        // way round with swap; three sides: side index as 0 and 2, the rest as 1 and 3. With
        // divisionsU 6, divisionsV 4 and variant 2, side 0 without swap asks for 4.
        if (three)
          n = static_cast<std::int32_t>(p) == index ? (swap != 0 ? d1 : d2) : (swap != 0 ? d2 : d1);
        else
          n = (p == 0 || p == 2) ? (swap != 0 ? d1 : d2) : (swap != 0 ? d2 : d1);
        // The pair's end nodes, the requested count n and the whole side's 3D length go in; a
        // negative answer keeps the old count.
        std::int32_t counted = SegmentDivisionCountOfNodes(&o, structure, Point3D(px, py, pz), Point3D(qx, qy, qz),
                                                           n, length, nullptr);
        if (counted >= 0) {
          // As at the build, quadratic turns 3 into 7; the record takes the count clamped to 32767
          // so it fits its 16-bit field.
          if (quadratic) counted = 2 * counted + 1;
          k = counted;
          records[at].divisionCount = static_cast<std::int16_t>(std::min(counted, 32767));
        }
      }
      side.push_back(-2);
      side.push_back(k);
      ++i;
    }
    side.push_back(0);
  }
  // The balancing gets the single-turn list, the records of the doubled one and the swap and index
  // found above.
  d.BalanceCoonsSides(whole, records, s0, s1, s2, s3, swap, index);
  return 1;
}
