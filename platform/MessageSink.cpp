#include "platform/MessageSink.h"

#include <atomic>
#include <cstdio>

namespace {

// Headless default: no window to show, so the message goes to standard error
// and the dialog is answered with its default button.
class StandardErrorSink final : public MessageSink {
 public:
  int Show(const MessageRequest& request) override {
    std::fprintf(stderr, "%s: %s\n", request.title.c_str(), request.text.c_str());
    std::fflush(stderr);
    return request.defaultButton;
  }
};

std::atomic<MessageSink*> g_sink{nullptr};  // not owned; null means the default

}  // namespace

MessageSink* SetMessageSink(MessageSink* sink) { return g_sink.exchange(sink); }

int ShowMessage(const MessageRequest& request) {
  static StandardErrorSink defaultSink;
  MessageSink* sink = g_sink.load();
  return (sink ? sink : &defaultSink)->Show(request);
}
