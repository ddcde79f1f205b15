// Numbered messages of the solver and the modal message dialog that shows them.
//
// The module carries no message texts: message number N reads "Error number N".
// The dialog (resource 107, caption "ZarpVaskerin") is handed to the platform's
// message sink, which answers with the button that closed it. A module-wide
// latch records that a message was shown; nothing in the module reads it. It
// lives in the analysis's process-wide state (coreFemProcessState.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/MessageSink.h"

// Size of the buffer of JoinMessageLines: 1023 characters and the terminator.
inline constexpr int kMessageBufferSize = 1024;

// The dialog of resource 107: a read-only text with OK, Yes/No or Yes/No/Cancel.
// Lives for one call: created on the stack, shown modally, destroyed.
class coreMessageBox {
 public:
  enum Mode : int32_t { kModeOk = 0, kModeYesNo = 1, kModeYesNoCancel = 2 };
  static constexpr int kResourceId = 107;

  coreMessageBox() = default;
  virtual ~coreMessageBox() = default;

  // Mode 0: shows `text` with OK only.
  void ShowOk(const char* text);
  // Mode 1 and 2: returns the answer, 6 Yes, 7 No, 2 Cancel; 0 when the dialog
  // was ended by OK (which writes no answer).
  int32_t AskYesNo(const char* text);
  int32_t AskYesNoCancel(const char* text);

  // Window messages of the dialog. WM_INITDIALOG (OnInitDialog) puts the text
  // into the edit control and shows the buttons of the mode; WM_COMMAND from
  // control 1 with any notification code (OnOK) ends the dialog with 1 and
  // writes no answer; from 6, 7 or 2 with notification code 0 (OnYes, OnNo,
  // OnCancel) it writes that answer and ends the dialog with it. Returns true
  // when handled, with the handler's value in `result`; other messages are
  // left to the default handling (false).
  static constexpr uint32_t kWmInitDialog = 0x0110;
  static constexpr uint32_t kWmCommand = 0x0111;
  bool ProcessWindowMessage(uint32_t message, int32_t controlId, int32_t notifyCode, int32_t& result);

  int32_t OnInitDialog();
  int32_t OnOK();
  int32_t OnYes();
  int32_t OnNo();
  int32_t OnCancel();

 private:
  // Shows the dialog modally through the platform's message sink and runs
  // the command of the button that closed it. Closing with the system menu
  // arrives as Cancel, whatever the mode.
  int32_t RunModal();

  MessageRequest request_;      // the dialog as shown
  const char* text_ = nullptr;  // not owned
  int32_t mode_ = kModeOk;
  int32_t answer_ = 0;
};

// "Error number %d" filled with `number`.
std::string MessageText(int16_t number);

// Makes the three texts empty.
void ClearMessageParts(std::string& first, std::string& second, std::string& third);

// Reporters of the paging routines: ReportSilently does nothing;
// ShowMessageNumber shows the code alone ("1901"); ShowMessageWithCode shows
// MessageText(21008) over "<MessageText(21007)> <code>.".
void ReportSilently(int32_t code);
void ShowMessageNumber(int16_t code);
void ShowMessageWithCode(int16_t code);
// MessageText(21009) over "<MessageText(21007)> 5000.".
void ShowLimitMessage();

// Clears `out` (kMessageBufferSize bytes), then writes `first` and, for each of
// `second` and `third` that is not null, a newline and that line. Text beyond
// the buffer is cut off; the result is always terminated.
void JoinMessageLines(const char* first, const char* second, const char* third, char* out);

// Joins the lines, shows them with OK, then sets the latch.
void ShowCoreMessage(const char* first, const char* second, const char* third);

// A yes/no question. `flags`: 1 sets the latch on No; 2 adds Cancel and the
// default detail MessageText(21040); 8 or 16 choose the heading MessageText
// (21131) or (21386) instead of (21039). Line `position` (1 or 2) below `text`
// is the heading, the other the detail (or the default detail, or none).
// Returns 1 for Cancel, 2 for Yes, 0 for No, 2 for any other ending.
int16_t AskCoreQuestion(const char* text, const char* detail, int32_t flags, int16_t position);

int16_t AskFirstStandardQuestion();   // MessageText(21013), flags 1, position 1
int16_t AskSecondStandardQuestion();  // MessageText(21012), flags 1, position 1
int16_t AskNumberedQuestion(int16_t number);
// Flags 3; the detail MessageText(detail) at position 2 when detail != 0.
int16_t AskNumberedQuestionWithDetail(int16_t number, int16_t detail);
// Shows the texts of the non-zero numbers.
void ShowNumberedMessage(int16_t number, int16_t second, int16_t third);

// When the latch is 0, sets it to 1 and returns 1; otherwise returns its value.
int16_t SetMessageLatch(int32_t ignored);
// Clears the latch and the state word beside it.
void ResetMessageLatch();
// The latch: 0 until a message was shown or a question answered No with
// flag 1.
int16_t MessageLatch();
