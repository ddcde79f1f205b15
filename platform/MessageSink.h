// Message sink: stands in for modal dialogs and message boxes. The module never
// blocks on a window; it hands each message to the installed sink, which
// answers with the button that closed it. The default sink writes to standard
// error and answers the dialog's default button. Tests install a recording sink.
#pragma once

#include <string>
#include <vector>

#include "platform/ComTypes.h"

// Button answers, with the values of the usual dialog result codes.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

struct MessageRequest {
  std::string title;               // caption
  std::string text;                // body text (8-bit, active ANSI code page)
  std::vector<int> buttons;        // offered answers, e.g. {IDOK} or {IDYES, IDNO}
  int defaultButton = IDOK;        // answered by the headless default sink
  int resourceId = 0;              // dialog template id when shown as a dialog, else 0
};

class VK_PLATFORM_API MessageSink {
 public:
  virtual ~MessageSink() = default;
  // Shows the message and returns the chosen button (one of request.buttons).
  virtual int Show(const MessageRequest& request) = 0;
};

// Installs `sink` (not owned; null restores the default) and returns the
// previous one (null when the default was installed).
VK_PLATFORM_API MessageSink* SetMessageSink(MessageSink* sink);
// Shows through the installed sink (or the default).
VK_PLATFORM_API int ShowMessage(const MessageRequest& request);
