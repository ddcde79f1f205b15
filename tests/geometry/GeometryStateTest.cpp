// The geometry library's state under several threads: the tolerance is shared
// by every thread and never read half-written; the current coordinate system
// and the rotation matrix are each thread's own, so callers on different
// threads get their own answers. Under ThreadSanitizer these also show any race.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "geometry/CoordSystem.h"
#include "geometry/GeomTolerance.h"
#include "geometry/PointPredicates.h"
#include "geometry/PolygonPredicates.h"
#include "geometry/ScalarHelpers.h"

namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 200;

// Runs body(t) on kThreads threads at once and counts the failed rounds each
// body reports.
template <class Body>
int RunOnThreads(Body body) {
  std::atomic<int> failures{0};
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      failures.fetch_add(body(t));
    });
  for (std::thread& th : threads) th.join();
  return failures.load();
}

bool Near(const Point3D& a, const Point3D& b) {
  return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9 && std::fabs(a.z - b.z) < 1e-9;
}

TEST(GeometryState, EachThreadMapsThroughItsOwnCoordinateSystem) {
  // Thread t defines unit axes at o = (t, 2t, -t) on its default record and on
  // a record of its own: p maps to p - o in both, whatever the others define.
  const int failures = RunOnThreads([](int t) {
    int bad = 0;
    CoordSystemRecord own;
    for (int round = 0; round < kRounds; ++round) {
      const Point3D o(t, 2.0 * t, -t);
      const Point3D axes[4] = {o, o + Point3D(1, 0, 0), o + Point3D(0, 1, 0), o + Point3D(0, 0, 1)};
      SelectCoordSystem(round % 2 == 0 ? nullptr : &own);
      if (DefineCoordSystem(4, axes) != 0) ++bad;
      if (!Near(ToCoordSystem(o + Point3D(1, 2, 3)), Point3D(1, 2, 3))) ++bad;
      if (!Near(FromCoordSystem(Point3D(1, 2, 3)), o + Point3D(1, 2, 3))) ++bad;
      // The identity mapping keeps an angle about any axis.
      double angle = 0.0;
      MapAngleAboutAxis(o, o + Point3D(0, 0, 1), 30.0 + t, [](const Point3D& in, Point3D& out) { out = in; },
                        &angle);
      if (std::fabs(angle - (30.0 + t)) > 1e-9) ++bad;
    }
    SelectCoordSystem(nullptr);
    return bad;
  });
  EXPECT_EQ(failures, 0);
}

TEST(GeometryState, ANewThreadStartsWithTheDefaultRecordAndTheIdentity) {
  const Point3D axes[4] = {{5, 5, 5}, {6, 5, 5}, {5, 6, 5}, {5, 5, 6}};
  ASSERT_EQ(DefineCoordSystem(4, axes), 0);
  GlobalRotationFromAngles(0, 0, 90);
  int kind = -1;
  Point3D mapped, rotated(1, 0, 0);
  std::thread([&] {
    kind = CurrentCoordSystem()->kind;
    mapped = ToCoordSystem(Point3D(1, 2, 3));
    GlobalRotationApply(rotated, Point3D(0, 0, 0));
  }).join();
  EXPECT_EQ(kind, 0);
  EXPECT_TRUE(Near(mapped, Point3D(1, 2, 3)));
  EXPECT_TRUE(Near(rotated, Point3D(1, 0, 0)));
  // This thread kept its own.
  EXPECT_TRUE(Near(ToCoordSystem(Point3D(6, 7, 8)), Point3D(1, 2, 3)));
  Point3D p(1, 0, 0);
  EXPECT_TRUE(Near(GlobalRotationApply(p, Point3D(0, 0, 0)), Point3D(0, 1, 0)));
  // Leave this thread as the other tests expect it.
  CoordSystemRecord blank;
  *CurrentCoordSystem() = blank;
  GlobalRotationFromAngles(0, 0, 0);
}

TEST(GeometryState, EachThreadRotatesWithItsOwnMatrix) {
  // Thread t turns by 30 t degrees about z, in three steps: (1, 0, 0) goes to
  // (cos 30t, sin 30t, 0).
  const int failures = RunOnThreads([](int t) {
    int bad = 0;
    const double a = 30.0 * t * 3.141592653589793 / 180.0;
    for (int round = 0; round < kRounds; ++round) {
      GlobalRotationReset();
      for (int step = 0; step < 3; ++step) GlobalRotationTurn(10.0 * t, 3);
      Point3D p(1, 0, 0);
      if (!Near(GlobalRotationApply(p, Point3D(0, 0, 0)), Point3D(std::cos(a), std::sin(a), 0))) ++bad;
    }
    GlobalRotationReset();
    return bad;
  });
  EXPECT_EQ(failures, 0);
}

TEST(GeometryState, DistanceSortsOnSeveralThreadsUseTheirOwnReferencePoint) {
  // Points 0..9 on the x axis sorted from x = t: t first, then t - 1 and t + 1
  // in either order (equal distances), and so on; so distances never fall.
  const int failures = RunOnThreads([](int t) {
    int bad = 0;
    for (int round = 0; round < kRounds; ++round) {
      std::vector<Point2D> pts;
      for (int i = 9; i >= 0; --i) pts.emplace_back(i, 0.0);
      SortByDistanceFrom(pts, t, 0.0);
      if (pts.front().x != t) ++bad;
      for (std::size_t i = 1; i < pts.size(); ++i)
        if (std::fabs(pts[i].x - t) < std::fabs(pts[i - 1].x - t)) ++bad;
    }
    return bad;
  });
  EXPECT_EQ(failures, 0);
}

TEST(GeometryState, ToleranceIsSharedAndNeverHalfWritten) {
  const double before = GetGeomTolerance();
  // Writers alternate two settings; readers must always see one of them with
  // its own square.
  const int failures = RunOnThreads([before](int t) {
    int bad = 0;
    for (int round = 0; round < kRounds; ++round) {
      if (t % 2 == 0) {
        SetGeomTolerance(round % 2 == 0 ? 1e-3 : 1e-6);
        SegmentIntersectionLineMode(0);
      } else {
        const double tol = GetGeomTolerance();
        const double sq = GetGeomToleranceSquared();
        if (tol != 1e-3 && tol != 1e-6 && tol != before) ++bad;
        if (sq != 1e-3 * 1e-3 && sq != 1e-6 * 1e-6 && sq != before * before) ++bad;
        if (SegmentIntersectionLineMode(-1) != 0) ++bad;
      }
    }
    return bad;
  });
  EXPECT_EQ(failures, 0);
  // A setting made on one thread is the tolerance of every thread.
  std::thread([] { SetGeomTolerance(0.01); }).join();
  EXPECT_EQ(GetGeomTolerance(), 0.01);
  EXPECT_EQ(GetGeomToleranceSquared(), 0.01 * 0.01);
  ASSERT_TRUE(SetGeomTolerance(before));
  EXPECT_EQ(GetGeomTolerance(), before);
}

}  // namespace
