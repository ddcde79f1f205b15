// The automatic method choice against hand-worked scores.
#include "mesh/pipeline/MethodChoice.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/MessageSink.h"

#include "tests/mesh/pipeline/BridgeFixture.h"

namespace {

TEST(MethodWeights, Tables) {
  EXPECT_EQ(MethodPreferenceWeight(2, 2, 4), 1.0);
  EXPECT_EQ(MethodPreferenceWeight(0, 2, 2), 0.8);
  EXPECT_EQ(MethodPreferenceWeight(0, 2, 3), 0.5);
  EXPECT_EQ(MethodPreferenceWeight(0, 2, 4), 0.1);
  EXPECT_EQ(MethodPreferenceWeight(0, 2, 7), 1.0);
  EXPECT_EQ(MethodFactor(1), 0.5);
  EXPECT_EQ(MethodFactor(2), 1.0);
  EXPECT_EQ(MethodFactor(3), 0.0);
}

class Choice : public BridgeTest {
 protected:
  // A preparation whose outer loop runs through the points.
  void Prepare(const std::vector<Point3D>& outer) {
    prep_ = std::make_unique<MeshPrep>(&structure_, &options_, nullptr, nullptr, nullptr);
    si_.Reset(&structure_, nullptr);
    prep_->impl->outerNodeLoop = Loop(outer);
    prep_->impl->options.Copy(options_);
  }
  // Options that favour the Coons method: method 0 asked with strength 3, so
  // Coons weighs 1.0 and Delaunay 0.5 (D = 0.3).
  void FavourCoons() {
    options_.method = QUARN_METHOD_COONS;
    options_.methodPreference = 3;
    options_.coonsWeight = 2;
    options_.delaunayWeight = 2;
    options_.coonsVariant = 1;
    options_.coonsPreference = 1;  // every variant weighs 1
  }
  QUARNOPT options_;
  std::unique_ptr<MeshPrep> prep_;
};

const std::vector<Point3D> kSquare{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};

TEST_F(Choice, TheMesherFacadesOptionsKeepDelaunay) {
  options_.method = QUARN_METHOD_DELAUNAY;
  options_.coonsVariant = 1;
  Prepare(kSquare);
  prep_->impl->ChooseMethodAutomatically();
  // D = 0.6 x 1.0; every Coons score is bounded by wC = 0.5.
  EXPECT_EQ(options_.method, QUARN_METHOD_DELAUNAY);
  EXPECT_EQ(options_.coonsVariant, 1);
}

TEST_F(Choice, SquareGoesToFourSidedCoons) {
  // q4 = qR = 1 (four right corners, nothing between), c4 = 1, so C3 = C4 =
  // 1.0 > D = 0.3; triangles are asked for (type weights: tri 1.0, quad 0.5),
  // so C4' = 1.0 beats C3' = 0.5: variant 4.
  FavourCoons();
  Prepare(kSquare);
  prep_->impl->ChooseMethodAutomatically();
  EXPECT_EQ(options_.method, QUARN_METHOD_COONS);
  EXPECT_EQ(options_.coonsVariant, 4);
  EXPECT_TRUE(prep_->impl->options.IsEqual(options_)) << "the caller's options receive the decision";
}

TEST_F(Choice, LongRectangleGoesToFourSidedCoons) {
  // Ten nodes along each long side: the deviations between the corners are 0,
  // so q4 stays 1 while q3 drops to 0.75 (1 - m / pi) with the fourth corner
  // among the deviations.
  FavourCoons();
  std::vector<Point3D> outer;
  for (int i = 0; i < 10; ++i) outer.emplace_back(i, 0, 0);
  for (int i = 10; i > 0; --i) outer.emplace_back(i, 1, 0);
  outer.insert(outer.begin() + 10, Point3D(10, 0, 0));
  outer.emplace_back(0, 1, 0);
  Prepare(outer);
  prep_->impl->ChooseMethodAutomatically();
  EXPECT_EQ(options_.method, QUARN_METHOD_COONS);
  EXPECT_EQ(options_.coonsVariant, 4);
}

TEST_F(Choice, LShapeGoesToThreeSidedCoons) {
  // Six right angles (the reflex corner's unsigned angle is also pi / 2): any
  // corner set leaves deviations of pi / 2, so q3 = q4 = qR = 0.375 and the
  // spread searches succeed (1). C0..C4 = 0.375 > D = 0.3; the first wins
  // (C0), and among C0' = 0.375, C1' = C2' = 0.1875 it stays 0.
  FavourCoons();
  Prepare({{0, 0, 0}, {10, 0, 0}, {10, 4, 0}, {4, 4, 0}, {4, 10, 0}, {0, 10, 0}});
  prep_->impl->ChooseMethodAutomatically();
  EXPECT_EQ(options_.method, QUARN_METHOD_COONS);
  EXPECT_EQ(options_.coonsVariant, 0);
}

TEST_F(Choice, DiscGoesToDelaunay) {
  // 32 nodes on a circle: three corners sum to 2.8 pi, four to 3.75 pi, so
  // q3 = q4 = 0 and every Coons score is 0 < D.
  FavourCoons();
  Prepare(RegularPolygon(32, 2.0));
  prep_->impl->ChooseMethodAutomatically();
  EXPECT_EQ(options_.method, QUARN_METHOD_DELAUNAY);
}

TEST_F(Choice, HolesAndFailedCoonsAttempts) {
  FavourCoons();
  Prepare(kSquare);
  prep_->impl->holeNodeLists.push_back({1, 2, 3, 0});
  prep_->impl->ChooseMethodAutomatically();
  EXPECT_EQ(options_.method, QUARN_METHOD_DELAUNAY) << "holes fix Delaunay";

  FavourCoons();
  Prepare(kSquare);
  prep_->impl->failureState = 500;
  prep_->impl->ChooseMethodAutomatically();
  EXPECT_EQ(options_.method, QUARN_METHOD_DELAUNAY) << "a failed Coons attempt drops every Coons candidate";
  EXPECT_EQ(prep_->GetFailureState(), 999);
}

// The statistics of the choice reach the platform's message sink only while
// their setting is on.
class RecordingSink : public MessageSink {
 public:
  int Show(const MessageRequest& request) override {
    captions.push_back(request.title);
    return IDOK;
  }
  std::vector<std::string> captions;
};

TEST_F(Choice, StatisticsOnlyWhenAskedFor) {
  RecordingSink sink;
  MessageSink* previous = SetMessageSink(&sink);
  Prepare(kSquare);
  prep_->impl->ChooseMethodAutomatically();
  EXPECT_TRUE(sink.captions.empty());
  MeshPipeline().methodStatisticsDisplay = 1;
  prep_->impl->ChooseMethodAutomatically();
  MeshPipeline().methodStatisticsDisplay = 0;
  SetMessageSink(previous);
  EXPECT_EQ(sink.captions, (std::vector<std::string>{"Wyniczki", "Wezly bazowe", "Wyniczki"}));
}

TEST_F(Choice, RegionOutOfPlaneIsFixedToCoonsOrIsoparametric) {
  for (const Point3D& p : {Point3D(0, 0, 0), Point3D(4, 0, 0), Point3D(4, 4, 1), Point3D(0, 4, 0)})
    structure_.inputNodes.emplace_back(p);
  options_.method = QUARN_METHOD_ISOPARAMETRIC;
  Prepare(kSquare);
  prep_->impl->ChooseMethodAutomatically();
  EXPECT_EQ(options_.method, QUARN_METHOD_ISOPARAMETRIC);
  EXPECT_EQ(options_.coonsVariant, 0);
  options_.method = QUARN_METHOD_DELAUNAY;
  Prepare(kSquare);
  prep_->impl->ChooseMethodAutomatically();
  EXPECT_EQ(options_.method, QUARN_METHOD_COONS);
}

}  // namespace
