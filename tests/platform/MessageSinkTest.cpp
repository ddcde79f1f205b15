/*
 * Tests the message hook. An installed MessageSink receives each ShowMessage request, and its
 * return value becomes the answer. SetMessageSink returns the sink it replaces. With no sink
 * installed, the first field and the text go to standard error and the request's default answer is
 * returned.
 */
#include "platform/MessageSink.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class RecordingSink : public MessageSink {
 public:
  int Show(const MessageRequest& request) override {
    shown.push_back(request);
    return answer;
  }
  std::vector<MessageRequest> shown;
  int answer = IDNO;
};

TEST(MessageSink, InstalledSinkReceivesAndAnswers) {
  RecordingSink sink;
  // nullptr shows no sink was installed beforehand.
  EXPECT_EQ(SetMessageSink(&sink), nullptr);
  MessageRequest request{"ZarpVaskerin", "Error number 21007", {IDYES, IDNO}, IDYES, 107};
  // The request's default is IDYES, but the sink's IDNO wins.
  EXPECT_EQ(ShowMessage(request), IDNO);
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_EQ(sink.shown[0].text, "Error number 21007");
  EXPECT_EQ(sink.shown[0].resourceId, 107);
  // Uninstalling leaves no sink, which the next test needs in order to reach the standard-error
  // path.
  EXPECT_EQ(SetMessageSink(nullptr), &sink);
}

TEST(MessageSink, DefaultWritesToStandardErrorAndAnswersTheDefault) {
  MessageRequest request{"ZarpVaskerin", "Error number 21008\nError number 21007 1922.", {IDYES, IDNO, IDCANCEL},
                         IDCANCEL, 107};
  ::testing::internal::CaptureStderr();
  const int answer = ShowMessage(request);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, IDCANCEL);
  EXPECT_NE(err.find("ZarpVaskerin"), std::string::npos);
  EXPECT_NE(err.find("Error number 21008\nError number 21007 1922."), std::string::npos);
}

}  // namespace
