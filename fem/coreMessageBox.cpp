/*
 * Builds message texts from numbers, joins up to three lines into a fixed buffer and shows them
 * through a dialog object that lives for one call. Its init handler fills the request and its
 * command handlers record the pressed button. The question helpers turn the dialog's answer codes
 * into 1, 2 or 0, and the showing helpers set the process-wide latch.
 */
#include "fem/coreMessageBox.h"

#include <cstdio>
#include <cstring>

#include "fem/coreFemProcessState.h"

namespace {

void AppendLine(char* out, const char* line) {
  const size_t used = std::strlen(out);
  // Stops when only the terminator's byte is left; otherwise snprintf writes what fits and always
  // terminates.
  if (used + 1 >= static_cast<size_t>(kMessageBufferSize)) return;
  std::snprintf(out + used, kMessageBufferSize - used, "%s", line);
}
}  // namespace

int32_t coreMessageBox::RunModal() {
  int32_t result = 0;
  // The init step fills request_ before it is shown; its return value is overwritten by the
  // command step.
  ProcessWindowMessage(kWmInitDialog, 0, 0, result);
  const int button = ShowMessage(request_);
  // The closing button is fed back as a command with notification code 0; an unhandled button
  // leaves 0.
  if (!ProcessWindowMessage(kWmCommand, button, 0, result)) result = 0;
  return result;
}

bool coreMessageBox::ProcessWindowMessage(uint32_t message, int32_t controlId, int32_t notifyCode,
                                          int32_t& result) {
  if (message == kWmInitDialog) {
    result = OnInitDialog();
    return true;
  }
  if (message != kWmCommand) return false;
  // OK is handled whatever the notification code; Yes, No and Cancel only with code 0.
  if (controlId == IDOK) {
    result = OnOK();
    return true;
  }
  if (notifyCode != 0) return false;
  switch (controlId) {
    case IDYES:
      result = OnYes();
      return true;
    case IDNO:
      result = OnNo();
      return true;
    case IDCANCEL:
      result = OnCancel();
      return true;
    default:
      return false;
  }
}

int32_t coreMessageBox::OnInitDialog() {
  // Starting from a fresh request keeps buttons of an earlier call from carrying over; a null text
  // shows as empty.
  request_ = MessageRequest{};
  request_.title = "ZarpVaskerin";
  request_.text = text_ != nullptr ? text_ : "";
  request_.resourceId = kResourceId;
  switch (mode_) {
    case kModeOk:  // Yes, No and Cancel hidden
      request_.buttons = {IDOK};
      request_.defaultButton = IDOK;
      break;
    case kModeYesNo:  // OK and Cancel hidden
      request_.buttons = {IDYES, IDNO};
      request_.defaultButton = IDYES;
      break;
    default:  // OK hidden
      request_.buttons = {IDYES, IDNO, IDCANCEL};
      request_.defaultButton = IDYES;
      break;
  }
  return 1;
}

// Ends with 1 but leaves answer_ as it was, so AskYesNo on a new box then returns 0.
int32_t coreMessageBox::OnOK() { return 1; }

int32_t coreMessageBox::OnYes() { return answer_ = IDYES; }

int32_t coreMessageBox::OnNo() { return answer_ = IDNO; }

int32_t coreMessageBox::OnCancel() { return answer_ = IDCANCEL; }

void coreMessageBox::ShowOk(const char* text) {
  text_ = text;
  mode_ = kModeOk;
  RunModal();
}

int32_t coreMessageBox::AskYesNo(const char* text) {
  text_ = text;
  mode_ = kModeYesNo;
  RunModal();
  return answer_;
}

int32_t coreMessageBox::AskYesNoCancel(const char* text) {
  text_ = text;
  mode_ = kModeYesNoCancel;
  RunModal();
  return answer_;
}

std::string MessageText(int16_t number) { return "Error number " + std::to_string(number); }

void ClearMessageParts(std::string& first, std::string& second, std::string& third) {
  first.clear();
  second.clear();
  third.clear();
}

void ReportSilently(int32_t /*code*/) {}

void ShowMessageNumber(int16_t code) {
  char line[16];
  std::snprintf(line, sizeof line, "%hd", code);
  ShowCoreMessage(line, nullptr, nullptr);
}

void ShowMessageWithCode(int16_t code) {
  char line[64];
  std::snprintf(line, sizeof line, "%s %hd.", MessageText(21007).c_str(), code);
  ShowCoreMessage(MessageText(21008).c_str(), line, nullptr);
}

void ShowLimitMessage() {
  char line[64];
  std::snprintf(line, sizeof line, "%s %hd.", MessageText(21007).c_str(), static_cast<int16_t>(5000));
  ShowCoreMessage(MessageText(21009).c_str(), line, nullptr);
}

void JoinMessageLines(const char* first, const char* second, const char* third, char* out) {
  std::memset(out, 0, kMessageBufferSize);
  AppendLine(out, first != nullptr ? first : "");
  // A null second line is skipped, so a given third line follows the first directly.
  for (const char* line : {second, third}) {
    if (line == nullptr) continue;
    AppendLine(out, "\n");
    AppendLine(out, line);
  }
}

void ShowCoreMessage(const char* first, const char* second, const char* third) {
  char text[kMessageBufferSize];
  JoinMessageLines(first, second, third, text);
  coreMessageBox box;
  box.ShowOk(text);
  SetMessageLatch(0);
}

int16_t AskCoreQuestion(const char* text, const char* detail, int32_t flags, int16_t position) {
  int16_t answer = 2;
  // Flag 8 wins over 16 when both are set.
  const std::string heading =
      MessageText((flags & 8) != 0 ? 21131 : (flags & 16) != 0 ? 21386 : 21039);
  const std::string defaultDetail = MessageText(21040);
  // Without a detail, flag 2 supplies the default one; otherwise the line is null and
  // JoinMessageLines leaves it out.
  const char* other = detail != nullptr ? detail : (flags & 2) != 0 ? defaultDetail.c_str() : nullptr;
  // Position 2 swaps the lines: with detail D the text reads text, D, heading.
  const char* line1 = position == 2 ? other : heading.c_str();
  const char* line2 = position == 2 ? heading.c_str() : other;
  char joined[kMessageBufferSize];
  JoinMessageLines(text, line1, line2, joined);
  coreMessageBox box;
  const int32_t result = (flags & 2) != 0 ? box.AskYesNoCancel(joined) : box.AskYesNo(joined);
  // Dialog codes: 2 (Cancel) becomes 1, 6 (Yes) becomes 2, 7 (No) becomes 0; 0 from an OK ending
  // keeps the starting 2.
  if (result == 2) {
    answer = 1;
  } else if (result == 6) {
    answer = 2;
  } else if (result == 7) {
    answer = 0;
    if ((flags & 1) != 0) SetMessageLatch(0);
  }
  return answer;
}

int16_t AskFirstStandardQuestion() { return AskCoreQuestion(MessageText(21013).c_str(), nullptr, 1, 1); }

int16_t AskSecondStandardQuestion() { return AskCoreQuestion(MessageText(21012).c_str(), nullptr, 1, 1); }

int16_t AskNumberedQuestion(int16_t number) {
  return AskCoreQuestion(MessageText(number).c_str(), nullptr, 1, 1);
}

int16_t AskNumberedQuestionWithDetail(int16_t number, int16_t detail) {
  const std::string text = MessageText(number);
  // Detail 0: the default detail follows the heading; otherwise the given detail comes before it.
  if (detail == 0) return AskCoreQuestion(text.c_str(), nullptr, 3, 1);
  const std::string detailText = MessageText(detail);
  return AskCoreQuestion(text.c_str(), detailText.c_str(), 3, 2);
}

void ShowNumberedMessage(int16_t number, int16_t second, int16_t third) {
  std::string lines[3];
  const char* given[3] = {nullptr, nullptr, nullptr};
  int count = 0;
  // Zero numbers are dropped and the rest move up, so (0, 5, 9) shows 5 over 9; lines keeps the
  // strings alive while given points into them.
  for (int16_t n : {number, second, third}) {
    if (n == 0) continue;
    lines[count] = MessageText(n);
    given[count] = lines[count].c_str();
    ++count;
  }
  if (count == 0) return;
  ShowCoreMessage(given[0], given[1], given[2]);
}

int16_t SetMessageLatch(int32_t /*ignored*/) {
  int16_t seen = 0;
  // When the latch is not 0, compare_exchange_strong writes its current value into seen, so a set
  // latch returns that value unchanged.
  if (FemProcessState().messageLatch.compare_exchange_strong(seen, 1)) return 1;
  return seen;
}

void ResetMessageLatch() {
  FemProcessState().messageLatch.store(0);
  FemProcessState().messageLatchState.store(0);
}

int16_t MessageLatch() { return FemProcessState().messageLatch.load(); }
