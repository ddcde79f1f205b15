#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fem/coreMessageBox.h"
#include "platform/MessageSink.h"

namespace {

// Records every request and answers with a scripted button.
class RecordingSink : public MessageSink {
 public:
  explicit RecordingSink(int answer) : answer_(answer) { previous_ = SetMessageSink(this); }
  ~RecordingSink() override { SetMessageSink(previous_); }
  int Show(const MessageRequest& request) override {
    requests.push_back(request);
    return answer_;
  }
  std::vector<MessageRequest> requests;

 private:
  int answer_;
  MessageSink* previous_;
};

}  // namespace

TEST(SolverMessages, TextsOfTheReporters) {
  EXPECT_EQ(MessageText(21007), "Error number 21007");
  RecordingSink sink(IDOK);
  ResetMessageLatch();
  ShowMessageWithCode(1922);
  EXPECT_EQ(MessageLatch(), 1);
  ShowMessageNumber(1901);
  ShowNumberedMessage(21009, 0, 21040);
  ReportSilently(1900);
  ASSERT_EQ(sink.requests.size(), 3u);
  EXPECT_EQ(sink.requests[0].text, "Error number 21008\nError number 21007 1922.");
  EXPECT_EQ(sink.requests[1].text, "1901");
  EXPECT_EQ(sink.requests[2].text, "Error number 21009\nError number 21040");
  for (const MessageRequest& r : sink.requests) {
    EXPECT_EQ(r.title, "ZarpVaskerin");
    EXPECT_EQ(r.resourceId, 107);
    EXPECT_EQ(r.buttons, std::vector<int>{IDOK});
  }
}

TEST(SolverMessages, JoinMessageLines) {
  char out[kMessageBufferSize];
  JoinMessageLines("first", nullptr, "third", out);
  EXPECT_STREQ(out, "first\nthird");
  JoinMessageLines("a", "b", "c", out);
  EXPECT_STREQ(out, "a\nb\nc");
  // Overlong text is cut at 1023 characters, never written past the buffer.
  const std::string longLine(2000, 'x');
  JoinMessageLines(longLine.c_str(), "tail", nullptr, out);
  EXPECT_EQ(std::strlen(out), static_cast<size_t>(kMessageBufferSize - 1));
}

TEST(SolverMessages, Questions) {
  struct Case {
    const char* name;
    int button;          // what the dialog answers
    int16_t answer;      // what the question returns
    bool latched;
  };
  // Flags 3, a detail at position 2: text, detail, heading; Yes, No, Cancel.
  for (const Case& c : {Case{"yes", IDYES, 2, false}, Case{"no", IDNO, 0, true}, Case{"cancel", IDCANCEL, 1, false}}) {
    SCOPED_TRACE(c.name);
    RecordingSink sink(c.button);
    ResetMessageLatch();
    EXPECT_EQ(AskNumberedQuestionWithDetail(21012, 21013), c.answer);
    ASSERT_EQ(sink.requests.size(), 1u);
    EXPECT_EQ(sink.requests[0].text, "Error number 21012\nError number 21013\nError number 21039");
    EXPECT_EQ(sink.requests[0].buttons, (std::vector<int>{IDYES, IDNO, IDCANCEL}));
    EXPECT_EQ(MessageLatch(), c.latched ? 1 : 0);
  }
  {
    // Yes/No closed with the system menu arrives as Cancel: answer 1.
    RecordingSink sink(IDCANCEL);
    EXPECT_EQ(AskNumberedQuestion(21007), 1);
    EXPECT_EQ(sink.requests[0].buttons, (std::vector<int>{IDYES, IDNO}));
    EXPECT_EQ(sink.requests[0].text, "Error number 21007\nError number 21039");
  }
  {
    // Flag 2 without a detail brings the default detail; flag 8 the heading 21131.
    RecordingSink sink(IDYES);
    EXPECT_EQ(AskCoreQuestion("q", nullptr, 2 | 8, 1), 2);
    EXPECT_EQ(sink.requests[0].text, "q\nError number 21131\nError number 21040");
  }
  {
    // Ended with OK (the Enter key): no answer written, the question gives 2.
    RecordingSink sink(IDOK);
    EXPECT_EQ(AskFirstStandardQuestion(), 2);
  }
}

TEST(SolverMessages, DialogCommands) {
  coreMessageBox box;
  int32_t result = -1;
  // OK ends the dialog with 1 whatever the notification code.
  EXPECT_TRUE(box.ProcessWindowMessage(coreMessageBox::kWmCommand, IDOK, 5, result));
  EXPECT_EQ(result, 1);
  // Yes, No and Cancel only with notification code 0.
  EXPECT_FALSE(box.ProcessWindowMessage(coreMessageBox::kWmCommand, IDNO, 1, result));
  EXPECT_TRUE(box.ProcessWindowMessage(coreMessageBox::kWmCommand, IDNO, 0, result));
  EXPECT_EQ(result, IDNO);
  EXPECT_FALSE(box.ProcessWindowMessage(coreMessageBox::kWmCommand, 201, 0, result));
  EXPECT_FALSE(box.ProcessWindowMessage(0x0200, IDYES, 0, result));
  EXPECT_TRUE(box.ProcessWindowMessage(coreMessageBox::kWmInitDialog, 0, 0, result));
  EXPECT_EQ(result, 1);
}
