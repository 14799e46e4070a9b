#pragma once
// What the window system tells the program, one event per loop turn.
#include <string>

namespace lorvik {

enum class EventKind {
  Gadget,        // number = gadget; type: RightClick, DoubleClick (also Enter on a list row)
  Menu,          // number = menu item, from the menu bar or a popup menu
  Close,         // the main window's close box
  Key,           // number = a KeyCode
  RightRelease,  // right mouse button released over any control
  HeaderClick,   // number = column of RecordList whose header was clicked
  LinkActivated, // text = the web address double-clicked in an editor
  Other,         // selection changes, focus changes: only the steps around dispatch
};

// The keys the program acts on, by the codes the window system gives them.
enum KeyCode : int { KeyEnter = 13, KeyMinus = 189 };

// Type of a gadget event on RecordList and RecordTree.
enum GadgetEventType : int { PlainClick = 0, RightClick = 1, DoubleClick = 2 };

struct Event {
  EventKind kind = EventKind::Other;
  int number = 0;
  GadgetEventType type = PlainClick;
  std::string text;
};

class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void Deliver(const Event& event) = 0;
  // True once the program has decided to end; the adapter then leaves its loop.
  virtual bool ExitRequested() const = 0;
};

}  // namespace lorvik
