// Kept apart from the tests: the X headers define names that clash with them.
#include <X11/Xlib.h>

#include <chrono>
#include <thread>

// A busy server may refuse a connection for a moment; try until a deadline.
static Display* OpenDisplayWithin(std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (Display* d = XOpenDisplay(nullptr)) return d;
    if (std::chrono::steady_clock::now() >= end) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

bool DisplayReachable() {
  Display* d = OpenDisplayWithin(std::chrono::seconds(20));
  if (d) XCloseDisplay(d);
  return d != nullptr;
}

bool SendCloseRequest(unsigned long window) {
  Display* d = OpenDisplayWithin(std::chrono::seconds(20));
  if (!d) return false;
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window;
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, window, False, NoEventMask, &ev);
  XFlush(d);
  XCloseDisplay(d);
  return true;
}
