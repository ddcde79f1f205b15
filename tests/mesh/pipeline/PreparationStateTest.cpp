/*
 * Tests how building a MeshPrep sets the global geometric tolerance from the contour's perimeter,
 * copies and randomises the caller's options, leaves an already running bridge in place, and
 * exposes its flags and failure state; the free contour measures are tested last. MeshPrep
 * rewrites process-wide state (the tolerance and the current structure), so the fixture saves and
 * resets both around each test. Each construction here reads the tolerance left by the one before,
 * which is why it is reset before the second build.
 */
#include "mesh/pipeline/MeshPrep.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "geometry/GeomTolerance.h"
#include "mesh/engines/ContourMeasures.h"
#include "mesh/engines/ExtStructureInterface.h"
#include "mesh/engines/MeshPipelineState.h"
#include "mesh/engines/StaticInterface.h"
#include "modeller/kernel/ModContour.h"

namespace {

// A contour whose input nodes are the corners of a square of side `side`.
void Square(ModContour& c, double side) {
  for (const Point3D& p : {Point3D(0, 0, 0), Point3D(side, 0, 0), Point3D(side, side, 0), Point3D(0, side, 0)})
    c.inputNodes.emplace_back(p);
}

class Preparation : public ::testing::Test {
 protected:
  // Starting from 1e-10 and no current structure keeps an earlier test's tolerance or provider
  // from reaching this one.
  void SetUp() override {
    tolerance_ = GetGeomTolerance();
    SetGeomTolerance(1e-10);
    SetCurrentStructure(nullptr);
  }
  // Restored because the constructor overwrote the global tolerance.
  void TearDown() override { SetGeomTolerance(tolerance_); }
  double tolerance_ = 0;
};

TEST_F(Preparation, RunToleranceFollowsThePerimeter) {
  ModContour c;
  Square(c, 250);  // perimeter 1000
  QUARNOPT o;
  MeshPrep prep(&c, &o, nullptr, nullptr, nullptr);
  // Worked number: 1e-3 is 1e-6 of the perimeter 1000, and the merge distance 0.1 is 1e-4 of it.
  EXPECT_EQ(GetGeomTolerance(), 1e-3);
  EXPECT_EQ(c.tolerance, 0.1) << "the contour's merge distance";
  EXPECT_EQ(prep.impl->coarseTolerance, -1.0);

  // Reset so the second build starts from the same tolerance as the first.
  SetGeomTolerance(1e-10);
  o.flags = QUARN_FLAG_DELAUNAY_ROAD;
  // With the road flag the run tolerance drops to 1e-5 while the coarse one keeps 1e-3; without
  // the flag the coarse one stays -1.
  MeshPrep fine(&c, &o, nullptr, nullptr, nullptr);
  EXPECT_EQ(GetGeomTolerance(), 1e-5);
  EXPECT_EQ(fine.impl->coarseTolerance, 1e-3);
  EXPECT_TRUE(fine.impl->IsPlanarWithCoarseTolerance(nullptr));
  EXPECT_EQ(GetGeomTolerance(), 1e-5) << "the coarse test restores the tolerance";
}

// A preparation built or run while a bridge serves another structure leaves
// that bridge installed and current when it is done.
TEST_F(Preparation, KeepsTheBridgeOfTheRunItIsBuiltIn) {
  ModContour running, c;
  Square(c, 4);
  // The interface serving `running` is made current for the whole test; the preparation of `c`
  // must hand it back untouched.
  StaticInterface si(&running, nullptr, nullptr);
  const CurrentStaticInterfaceScope current(&si);
  {
    QUARNOPT o;
    MeshPrep prep(&c, &o, nullptr, nullptr, nullptr);
    EXPECT_EQ(MeshPipeline().callbackStructure, &running) << "building it detaches nothing";
    prep.Prepare(0);
    EXPECT_EQ(MeshPipeline().callbackStructure, &running) << "its own bridge ends with Prepare";
    EXPECT_EQ(GetCurrentStaticInterface(), &si);
  }
  EXPECT_EQ(MeshPipeline().callbackStructure, &running);
  EXPECT_EQ(GetCurrentStaticInterface(), &si);
}

TEST_F(Preparation, OptionsAreCopiedAndTheirRandomMarksDrawn) {
  ModContour c;
  Square(c, 1);
  QUARNOPT o;
  MeshPrep plain(&c, &o, nullptr, nullptr, nullptr);
  EXPECT_TRUE(o.IsEqual(QUARNOPT())) << "defaults come back unchanged";
  // Every value is at or above its field's count of choices, so a value left as it was would fail
  // the range checks below.
  o.methodPreference = o.typePreference = o.coonsPreference = o.isoVariantPreference = 5;
  o.coonsWeight = o.isoWeight = o.delaunayWeight = 3;
  o.targetSize = 2.5;
  MeshPrep drawn(&c, &o, nullptr, nullptr, nullptr);
  // Each mark becomes a draw below the number of its field's choices.
  const struct {
    const char* name;
    std::int16_t value, choices;
  } draws[] = {{"methodPreference", o.methodPreference, 3}, {"typePreference", o.typePreference, 2},
               {"coonsPreference", o.coonsPreference, 5},   {"isoVariantPreference", o.isoVariantPreference, 2},
               {"coonsWeight", o.coonsWeight, 3},           {"isoWeight", o.isoWeight, 3},
               {"delaunayWeight", o.delaunayWeight, 3}};
  for (const auto& d : draws) {
    EXPECT_GE(d.value, 0) << d.name;
    EXPECT_LT(d.value, d.choices) << d.name;
  }
  EXPECT_EQ(o.targetSize, 2.5) << "what is not a mark stays";
  EXPECT_TRUE(drawn.impl->options.IsEqual(o));

  // The draws are the run's own: the same input draws the same, and the C
  // generator's sequence is not touched.
  std::srand(7);
  // Records what the C generator yields after seeding 7, to show afterwards that building a
  // preparation consumed none of its sequence.
  const int expected = std::rand();
  std::srand(7);
  // The same input `o` had before its draws.
  QUARNOPT again;
  again.methodPreference = again.typePreference = again.coonsPreference = again.isoVariantPreference = 5;
  again.coonsWeight = again.isoWeight = again.delaunayWeight = 3;
  again.targetSize = 2.5;
  MeshPrep repeated(&c, &again, nullptr, nullptr, nullptr);
  EXPECT_TRUE(again.IsEqual(o)) << "two runs of the same input choose alike";
  EXPECT_EQ(std::rand(), expected);

  // With no options or contour info given, the preparation points at its own copies and the info
  // is all -1.
  MeshPrep own(&c, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(own.options, &own.impl->options) << "no options given: the run's own copy";
  EXPECT_EQ(own.sizeRecord, &own.impl->sizeRecord);
  EXPECT_EQ(own.contourInfo, ModContourInfo(-1, -1, -1));
}

TEST_F(Preparation, FlagsAndFailureState) {
  ModContour c;
  QUARNOPT o;
  // The method decides what a failure state of 1 becomes.
  o.method = QUARN_METHOD_ISOPARAMETRIC;
  MeshPrep prep(&c, &o, nullptr, nullptr, nullptr);
  // -1 only reads; a positive argument stores 1 and returns it.
  EXPECT_EQ(prep.QuickModeFlag(-1), 0);
  EXPECT_EQ(prep.QuickModeFlag(7), 1);
  EXPECT_EQ(prep.QuickModeFlag(-1), 1);
  EXPECT_EQ(prep.UserElementsFlag(-1), 1);
  EXPECT_EQ(prep.UserSizeFlag(0), 0);

  // 0 is stored as given, while 1 also clears insistOnCoons and is mapped by the method read live
  // from `o`: isoparametric 1, Coons 500, Delaunay 1000.
  prep.impl->insistOnCoons = 1;
  prep.SetFailureState(0);
  EXPECT_EQ(prep.GetFailureState(), 0);
  EXPECT_EQ(prep.impl->insistOnCoons, 1) << "0 leaves it";
  prep.SetFailureState(1);
  EXPECT_EQ(prep.GetFailureState(), 1) << "isoparametric keeps 1";
  EXPECT_EQ(prep.impl->insistOnCoons, 0);
  o.method = QUARN_METHOD_COONS;
  prep.SetFailureState(1);
  EXPECT_EQ(prep.GetFailureState(), 500);
  o.method = QUARN_METHOD_DELAUNAY;
  prep.SetFailureState(1);
  EXPECT_EQ(prep.GetFailureState(), 1000);
  EXPECT_EQ(prep.SetDelaunayRetryFlag(1), 1);
  EXPECT_EQ(prep.GetDelaunayRetryFlag(), 1);
}

TEST_F(Preparation, BoxOfTheContourAndPreparedInputNodes) {
  ModContour c;
  Square(c, 3);
  // One corner below the plane, so the box's lowest z comes from the raw input.
  c.inputNodes[2].position.z = -1;
  struct Nudging : ExtStructureInterface {
    void PrepareUserPoint(Point3D* p, std::int32_t) override { p->z += 0.5; }
  } provider;
  // Made current before construction so the preparation takes it as its structure and lets it
  // prepare the points.
  SetCurrentStructure(&provider);
  MeshPrep prep(&c, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(prep.impl->boxMin.z, -1) << "the box is taken before the provider prepares the points";
  EXPECT_EQ(prep.impl->boxMax.x, 3);
  EXPECT_EQ(c.inputNodes[0].position.z, 0.5);
  EXPECT_EQ(prep.structure, &provider);
  // Cleared so no later test inherits this provider.
  SetCurrentStructure(nullptr);
}

TEST(ContourMeasures, PerimeterDivisionsAndPlanarity) {
  ModContour square;
  Square(square, 10);
  EXPECT_EQ(ContourPerimeter(&square), 40);
  QUARNOPT o;
  o.targetSize = 1.0;
  double ratio = 0;
  // A side of 10 at size 1 makes 10 segments, hence 9 interior nodes and a ratio of 10.
  EXPECT_EQ(SegmentDivisionCountOfNodes(&o, &square, square.inputNodes[0].position, square.inputNodes[1].position,
                                        -1, -1.0, &ratio),
            9)
      << "a side of 10 with size 1: 9 division nodes";
  EXPECT_EQ(ratio, 10);

  ModContour two;
  two.inputNodes.emplace_back(Point3D(0, 0, 0));
  two.inputNodes.emplace_back(Point3D(2, 0, 0));
  // The closing side counts too: 2 there and 2 back.
  EXPECT_EQ(ContourPerimeter(&two), 4);
  EXPECT_EQ(ContourPerimeter(nullptr), 0);

  EXPECT_TRUE(IsContourPlanar(&square, nullptr));
  EXPECT_TRUE(IsContourSimple(&square, nullptr));
  square.inputNodes[3].position.z = 1;
  EXPECT_FALSE(IsContourPlanar(&square, &two)) << "in the frame of a contour without a system";
  EXPECT_FALSE(IsContourLevel(&square));
  std::vector<Point3D> points;
  // The call returns 1 with no frame and 0 in the frame of `two`, but it fills all four points
  // either way.
  EXPECT_EQ(FillContourPoints(points, &square, nullptr), 1);
  EXPECT_EQ(FillContourPoints(points, &square, &two), 0);
  EXPECT_EQ(points.size(), 4u) << "the list stays complete";

  ModContour bowTie;
  // Visiting the corners in this order makes the first and third sides cross.
  for (const Point3D& p : {Point3D(0, 0, 0), Point3D(1, 1, 0), Point3D(1, 0, 0), Point3D(0, 1, 0)})
    bowTie.inputNodes.emplace_back(p);
  EXPECT_FALSE(IsContourSimple(&bowTie, nullptr));
  // Coincidence ignores direction; the second pair shares only one end.
  EXPECT_TRUE(SegmentsCoincideLoose({0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}));
  EXPECT_FALSE(SegmentsCoincideLoose({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}));
}

}  // namespace
