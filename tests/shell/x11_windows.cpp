/*
 * Talks to the X server through Xlib, with the two free functions opening a connection for one
 * call and `StartupMessages` holding one for its lifetime. Both functions search the window tree
 * from the root for a shown window with an exactly equal title; one then posts a close request,
 * the other reads a property. `StartupMessages` subscribes to the root window on construction, and
 * `wait_for` later joins the queued chunks into whole messages, so it must exist before the
 * message is broadcast.
 */
#include "x11_windows.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <optional>
#include <thread>

namespace vellacorde::shell_test {
namespace {

// Empty when the property is missing or not of type UTF8_STRING. The length of 1024 counts 32-bit
// units, so at most 4096 bytes are read.
std::string title_of(Display *display, Window window) {
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, window, net_name, 0, 1024, False, utf8, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr) {
    title.assign(reinterpret_cast<char *>(data), count);
  }
  if (data != nullptr)
    XFree(data);
  return title;
}

// IsViewable also requires every ancestor to be mapped, so a mapped window inside an unmapped
// parent does not count.
bool viewable(Display *display, Window window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, window, &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

// Only a shown window: GTK's hidden group leader carries the program's title too.
std::optional<Window> find_titled(Display *display, Window under, const std::string &title) {
  if (title_of(display, under) == title && viewable(display, under))
    return under;
  Window root = 0, parent = 0;
  Window *children = nullptr;
  unsigned int count = 0;
  std::optional<Window> found;
  if (XQueryTree(display, under, &root, &parent, &children, &count) != 0) {
    for (unsigned int i = 0; i < count && !found; ++i)
      found = find_titled(display, children[i], title);
  }
  if (children != nullptr)
    XFree(children);
  return found;
}

} // namespace

// True means the request was sent, not that the window has gone. With a zero limit no search is
// made.
bool close_window_titled(const std::string &title, std::chrono::milliseconds limit) {
  Display *display = XOpenDisplay(nullptr);
  if (display == nullptr)
    return false;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool closed = false;
  while (!closed && std::chrono::steady_clock::now() < deadline) {
    if (auto window = find_titled(display, DefaultRootWindow(display), title)) {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = *window;
      event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
      // Format 32 makes the server treat the data as the longs in `data.l`.
      event.xclient.format = 32;
      event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
      event.xclient.data.l[1] = CurrentTime;
      // With an empty event mask the event goes to the client that created the window.
      XSendEvent(display, *window, False, NoEventMask, &event);
      XFlush(display);
      closed = true;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  XCloseDisplay(display);
  return closed;
}

std::string window_text_property(const std::string &title, const std::string &property) {
  Display *display = XOpenDisplay(nullptr);
  if (display == nullptr)
    return {};
  std::string text;
  // Looks once, without waiting, so the window must already be shown.
  if (auto window = find_titled(display, DefaultRootWindow(display), title)) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, *window, XInternAtom(display, property.c_str(), False), 0, 1024,
                           False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && format == 8)
      text.assign(reinterpret_cast<char *>(data), count);
    if (data != nullptr)
      XFree(data);
  }
  XCloseDisplay(display);
  return text;
}

StartupMessages::StartupMessages() {
  Display *x = XOpenDisplay(nullptr);
  display = x;
  if (x != nullptr) {
    XSelectInput(x, DefaultRootWindow(x), PropertyChangeMask);
    // The round trip ensures the server has handled the subscription before the constructor
    // returns; otherwise an early broadcast could be missed.
    XSync(x, False);
  }
}

StartupMessages::~StartupMessages() {
  if (display != nullptr)
    XCloseDisplay(static_cast<Display *>(display));
}

bool StartupMessages::wait_for(const std::string &message, std::chrono::milliseconds limit) {
  auto *x = static_cast<Display *>(display);
  if (x == nullptr)
    return false;
  const Atom begin = XInternAtom(x, "_NET_STARTUP_INFO_BEGIN", False);
  const Atom more = XInternAtom(x, "_NET_STARTUP_INFO", False);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Completed messages are kept, so one that arrived during an earlier wait is found at once,
    // even with a zero limit.
    for (const std::string &seen : complete) {
      if (seen == message)
        return true;
    }
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    // XNextEvent blocks on an empty queue, which would overrun the deadline.
    if (XPending(x) == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    XEvent event{};
    XNextEvent(x, &event);
    if (event.type != ClientMessage || event.xclient.format != 8 ||
        (event.xclient.message_type != begin && event.xclient.message_type != more))
      continue;
    // Chunks of different senders may interleave, so each window gathers its own text.
    std::string &text = partial[event.xclient.window];
    if (event.xclient.message_type == begin)
      text.clear();
    const char *bytes = event.xclient.data.b;
    std::size_t length = 0;
    while (length < 20 && bytes[length] != '\0')
      ++length;
    text.append(bytes, length);
    // A chunk with a NUL ends the message: 45 bytes arrive as 20, 20 and 5, while 40 bytes need a
    // third chunk that starts with NUL.
    if (length < 20) {
      complete.push_back(text);
      partial.erase(event.xclient.window);
    }
  }
}

} // namespace vellacorde::shell_test
