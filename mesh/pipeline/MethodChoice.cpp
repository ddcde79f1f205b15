/*
 * Scores the meshing methods for the prepared region and writes the winner into the options. The
 * free helpers turn preference and weight codes into multipliers. ChooseMethodAutomatically
 * combines those multipliers with the corner qualities of the outer loop, after hard rules (a
 * non-planar region, holes, user nodes) may already have fixed the method. Even then, the Coons
 * variant index still comes from the scoring. ChooseMethodForQuickMode fills a fixed option set
 * and then runs the same choice.
 */
#include "mesh/pipeline/MethodChoice.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "mesh/pipeline/BoundaryNodeLists.h"
#include "mesh/pipeline/CoonsCorners.h"
#include "mesh/pipeline/MeshPrep.h"
#include "mesh/engines/MeshPipelineState.h"
#include "modeller/kernel/ModContour.h"
#include "platform/MessageSink.h"

// A match gives 1.0 at any strength; otherwise, for example, k=2, requested=0 and strength 3 give
// 0.5.
double MethodPreferenceWeight(std::int32_t k, std::int32_t requested, std::int32_t strength) {
  if (k == requested) return 1.0;
  switch (strength) {
    case 2: return 0.8;
    case 3: return 0.5;
    case 4: return 0.1;
    default: return 1.0;
  }
}

double MethodFactor(std::int32_t code) {
  if (code == 1) return 0.5;
  if (code == 2) return 1.0;
  return 0.0;
}

// Used by std::sort over an array of pointers, so the values are ranked largest first without
// being moved.
bool DoublePtrGreater(const double* a, const double* b) { return *a > *b; }

namespace {

template <typename... Args>
std::string Format(const char* format, Args... args) {
  // The first call only measures the length; the buffer gets one extra byte for the terminator and
  // is trimmed afterwards. A failed or empty format gives an empty string.
  const int n = std::snprintf(nullptr, 0, format, args...);
  if (n <= 0) return {};
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, args...);
  text.resize(static_cast<std::size_t>(n));
  return text;
}

// The statistics of the choice, shown through the platform's message sink.
void ShowStatistics(const char* caption, const std::string& text) {
  MessageRequest request;
  request.title = caption;
  request.text = text;
  request.buttons = {IDOK};
  ShowMessage(request);
}

}  // namespace

void d4MeshPrep::ChooseMethodAutomatically() {
  QUARNOPT& o = options;
  const bool planar = IsPlanarWithCoarseTolerance(nullptr);
  bool holes = !holeNodeLists.empty();
  bool userNodes = innerNodes.size() >= 2;
  // With skipSync set and fewer than two inner nodes, the ends of at least two user lines become
  // inner nodes, each added once, with a 0 appended after them.
  if (!userNodes && o.skipSync != 0) {
    userNodes = userLines.size() >= 2;
    if (userNodes) {
      for (const UserEleData& line : userLines) {
        AppendUnique(innerNodes, line.first);
        AppendUnique(innerNodes, line.second);
      }
      innerNodes.push_back(0);
    }
  }
  ModContour* contour = owner != nullptr ? owner->contour : nullptr;
  const bool cylindrical = contour != nullptr && contour->lcs != nullptr && contour->lcs->IsCylindrical();
  // Flagged segments cut every Coons score to a tenth, unless the contour's frame is cylindrical.
  double shape = hasFlaggedSegments != 0 ? 0.1 : 1.0;
  if (cylindrical) shape = 1.0;

  // The global switch forces Coons with Q4 elements, at strength 4 for method, variant and element
  // type.
  if (CoonsPreferenceSwitch != 0) {
    o.method = QUARN_METHOD_COONS;
    o.methodPreference = 4;
    o.coonsPreference = 4;
    o.elementCode = QUARN_ELEMENT_Q4;
    o.typePreference = 4;
  }
  // A Coons request at strength 4 ignores holes and user nodes, so the hard rule below cannot
  // force Delaunay, and it drops the flagged-segment penalty.
  if (o.method == QUARN_METHOD_COONS && o.methodPreference == 4) {
    holes = false;
    userNodes = false;
    shape = 1.0;
  }
  if (o.method == QUARN_METHOD_COONS && o.methodPreference == 3 && o.delaunayWeight == 0) {
    holes = false;
    userNodes = false;
  }
  if (o.method == QUARN_METHOD_COONS && o.methodPreference == 3 && o.delaunayWeight == 1) userNodes = false;

  // Corner qualities of the outer loop.
  std::array<std::int32_t, 3> t3{}, v3{};
  std::array<std::int32_t, 4> r4{}, q4c{}, v4{};
  // Each finder returns a quality fraction (shown multiplied by 100) and writes the chosen corner
  // nodes.
  const double q3 = FindTriangleCorners(outerNodeLoop, &t3[0], &t3[1], &t3[2], true, nullptr);
  const double qR = FindRectangleCorners(outerNodeLoop, &r4[0], &r4[1], &r4[2], &r4[3], true, nullptr);
  const double q4 = FindQuadCorners(outerNodeLoop, &q4c[0], &q4c[1], &q4c[2], &q4c[3], true, nullptr);
  const double c3 = FindConvexCorners(this, contour, 3, outerNodeLoop, &v3[0], &v3[1], &v3[2], nullptr, true, nullptr);
  const double c4 = FindConvexCorners(this, contour, 4, outerNodeLoop, &v4[0], &v4[1], &v4[2], &v4[3], true, nullptr);

  const bool statistics = MeshPipeline().methodStatisticsDisplay != 0;
  if (statistics) {
    ShowStatistics("Wyniczki",
                   Format("  Trójkąt  =%5.1lf%%\n\n  Czworokąt=%5.1lf%%\n\n  Prostokąt=%5.1lf%%\n\n"
                          "  Wypukły 3=%5.1lf%%\n\n  Wypukły 4=%5.1lf%%",
                          q3 * 100.0, q4 * 100.0, qR * 100.0, c3 * 100.0, c4 * 100.0));
    ShowStatistics("Wezly bazowe",
                   Format("  Trójkąt  =%d %d %d\n\n  Czworokąt=%d %d %d %d\n\n  Prostokąt=%d %d %d %d\n\n"
                          "  Wypukły 3=%d %d %d\n\n  Wypukły 4=%d %d %d %d",
                          t3[0], t3[1], t3[2], r4[0], r4[1], r4[2], r4[3], q4c[0], q4c[1], q4c[2], q4c[3], v3[0],
                          v3[1], v3[2], v4[0], v4[1], v4[2], v4[3]));
  }

  // Hard rules.
  bool fixed = false;
  // A non-planar region always gets Coons, unless isoparametric was already set.
  if (!planar) {
    fixed = true;
    if (o.method != QUARN_METHOD_ISOPARAMETRIC) o.method = QUARN_METHOD_COONS;
  } else if (holes || userNodes) {
    fixed = true;
    o.method = QUARN_METHOD_DELAUNAY;
  }

  const std::int32_t m = o.methodPreference;
  // Example: o.method differs from 0, m is 3 and coonsWeight is 1, so wC = 0.5 × 0.5 = 0.25.
  const double wC = MethodPreferenceWeight(0, o.method, m) * MethodFactor(o.coonsWeight);
  const double wD = MethodPreferenceWeight(2, o.method, m) * MethodFactor(o.delaunayWeight);
  std::array<double, 5> V{};
  for (std::int32_t k = 0; k < 5; ++k) {
    std::int32_t r = o.coonsVariant;
    // Under the switch, only variants 1 and 3 match the request, so they get 1.0 and the rest get
    // 0.1.
    if (CoonsPreferenceSwitch != 0) r = k == 3 ? 3 : 1;
    V[static_cast<std::size_t>(k)] = MethodPreferenceWeight(k, r, o.coonsPreference);
  }
  const double D = 0.6 * wD;
  std::array<double, 5> C{};
  // Variants 0 to 2 use the triangle qualities and variants 3 and 4 the quadrilateral ones.
  // Example: V=1, wC=1, shape=1, c3=0.9, q3=0.8 give 0.72, which beats D=0.6 when wD=1.
  for (std::size_t k = 0; k < 5; ++k) C[k] = V[k] * wC * shape * (k < 3 ? c3 * q3 : c4 * q4);

  const std::int32_t state = owner != nullptr ? owner->GetFailureState() : failureState;
  // In failure states 500 to 998, every Coons score is zeroed, and D is never negative, so
  // Delaunay wins. Setting the state to 999 takes it out of that range.
  if (state >= 500 && state <= 998) {
    std::array<const double*, 5> ranked{&C[0], &C[1], &C[2], &C[3], &C[4]};
    std::sort(ranked.begin(), ranked.end(), &DoublePtrGreater);
    C.fill(0.0);
    if (owner != nullptr) owner->SetFailureState(999);
  }

  const std::int32_t t = o.elementCode, e = o.typePreference;
  // Triangle variants take the better of element codes 3 and 1; quadrilateral variants take the
  // better of 4 and 2.
  const double tri = std::max(MethodPreferenceWeight(3, t, e), MethodPreferenceWeight(1, t, e));
  const double quad = std::max(MethodPreferenceWeight(4, t, e), MethodPreferenceWeight(2, t, e));
  const std::array<double, 5> family{C[0] * tri, C[1] * quad, C[2] * quad, C[3] * quad, C[4] * tri};

  double best = D;
  std::int16_t choice = QUARN_METHOD_DELAUNAY;
  std::int16_t cv = 0;
  // The comparison is strict, so a tie with D goes to Delaunay.
  for (std::size_t k = 0; k < 5; ++k)
    if (C[k] > best) {
      best = C[k];
      choice = QUARN_METHOD_COONS;
      cv = static_cast<std::int16_t>(k);
    }
  // The element-type weights only choose within the group that won on raw scores. The final best
  // may fall below D, and the method still stays Coons.
  if (choice == QUARN_METHOD_COONS) {
    if (cv <= 2) {
      cv = 0;
      best = family[0];
      for (std::int16_t k = 1; k <= 2; ++k)
        if (family[static_cast<std::size_t>(k)] > best) {
          best = family[static_cast<std::size_t>(k)];
          cv = k;
        }
    } else {
      // A tie between variants 3 and 4 goes to 3.
      cv = family[4] > family[3] ? 4 : 3;
      best = family[static_cast<std::size_t>(cv)];
    }
  }
  // The scored choice replaces the method only when no hard rule fixed it.
  if (!fixed) o.method = choice;
  if (o.method == QUARN_METHOD_COONS) o.coonsVariant = cv;
  if (o.method == QUARN_METHOD_ISOPARAMETRIC) o.coonsVariant = 0;

  if (statistics)
    ShowStatistics("Wyniczki",
                   Format("  Coons 1  =%lf %lf %lf %lf %lf\n\n           =%lf %lf %lf %lf %lf\n\n"
                          "  Delaunay =%lf\n\n  Wyniczek =%d %d %lf\n\n",
                          C[0], C[1], C[2], C[3], C[4], family[0], family[1], family[2], family[3], family[4], D,
                          static_cast<int>(o.method), static_cast<int>(o.coonsVariant), best));

  // The options are copied only when the owner holds a separate options object.
  if (owner != nullptr && owner->options != nullptr && owner->options != &options) owner->options->Copy(options);
}

// Quick mode sets every preference to strength 4 and sets skipSync, so user-line ends may serve as
// inner nodes before the automatic choice runs.
void d4MeshPrep::ChooseMethodForQuickMode() {
  QUARNOPT& o = options;
  o.method = QUARN_METHOD_DELAUNAY;
  o.coonsVariant = 3;
  o.flags = 1;
  o.quadratic = 0;
  o.elementCode = QUARN_ELEMENT_T3;
  o.smoothing = 0;
  o.sizeMode = 0;
  o.divisionsU = 0;
  o.methodPreference = 4;
  o.typePreference = 4;
  o.coonsPreference = 4;
  o.coonsWeight = 2;
  o.isoWeight = 1;
  o.delaunayWeight = 2;
  o.areaFactor = 0.8;
  o.boundaryLayers = 1;
  o.skipSync = 1;
  ChooseMethodAutomatically();
}
