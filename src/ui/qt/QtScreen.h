#pragma once
// The Qt Widgets screen: builds the main window from the gadget and menu tables
// of shell/Window.h, answers the program's calls by gadget and menu number, and
// turns what the user does into events for the program's loop (one EventSink
// call per event, always from the Qt loop itself, never while a modal piece or
// another event is being handled).
#include <QFont>
#include <QObject>
#include <QPointer>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "context/Window.h"
#include "ui/Event.h"
#include "ui/Screen.h"

class QAction;
class QKeyEvent;
class QRect;
class QMainWindow;
class QMenu;
class QWidget;
class QTreeView;

namespace lorvik {

class ProgressWindow;

class QtScreen : public QObject, public Screen {
  Q_OBJECT
 public:
  explicit QtScreen(EventSink* sink);
  ~QtScreen() override;

  // Runs the Qt loop until the program asks to end (returns at once when it
  // already has).
  int Run();

  // For the program's start-up, tests and benchmarks.
  QMainWindow* MainWindow() const { return main_; }
  QWidget* GadgetWidget(int gadget) const;
  QAction* MenuAction(int item) const;
  QMenu* PopupMenu(int menu) const;
  QWidget* ProgressWindowWidget() const;
  // Viewport paint events of a report list since it was built.
  int ListPaintCount(int gadget) const;
  // Fits the shown main window into a screen's available area: a window too
  // large for it takes the area and its client area scrolls (QtScreenFit.cpp).
  void FitMainWindow(const QRect& available);

  // Screen.
  void BuildMainWindow(const std::string& caption) override;
  void ShowMainWindow() override;
  void EnableWindow(int window, bool enabled) override;
  std::string GetText(int gadget) override;
  void SetText(int gadget, const std::string& text) override;
  std::u32string UnstorableCharacters(int gadget) override;
  int GetState(int gadget) override;
  void SetState(int gadget, int state) override;
  void Enable(int gadget, bool enabled) override;
  bool IsEnabled(int gadget) override;
  void Show(int gadget, bool visible) override;
  bool IsVisible(int gadget) override;
  void Focus(int gadget) override;
  int FocusedGadget() override;
  void SetFont(int gadget, const FontChoice& font) override;
  void SetFlatLook(int gadget) override;
  void SelectText(int gadget, int from, int to) override;
  int SelectionStart(int gadget) override;
  void SetLinkedText(int gadget, const std::string& text, const std::vector<TextSpan>& links) override;
  void ComboClear(int gadget) override;
  void ComboAdd(int gadget, const std::string& text) override;
  void ListAddColumn(int gadget, const std::string& title, int width) override;
  void ListBeginUpdate(int gadget) override;
  void ListEndUpdate(int gadget) override;
  void ListClear(int gadget) override;
  void ListAddRow(int gadget, std::span<const std::string_view> cells, ListImage image) override;
  void ListSetRow(int gadget, int row, std::span<const std::string_view> cells, ListImage image) override;
  void ListClearMarks(int gadget) override;
  int ListCount(int gadget) override;
  std::string ListCell(int gadget, int row, int column) override;
  std::string_view ListCellView(int gadget, int row, int column) override;
  int ListCurrentRow(int gadget) override;
  int ListSelectedRow(int gadget) override;
  void ListHighlightRow(int gadget, int row) override;
  void ListSetCurrentRow(int gadget, int row) override;
  void ListScrollRowToTop(int gadget, int row) override;
  void ListSetColours(int gadget, Rgb background, Rgb text) override;
  void ListReorder(int gadget, const std::vector<int>& order) override;
  void TreeClear(int gadget) override;
  void EnableMenuItem(int item, bool enabled) override;
  bool IsMenuItemEnabled(int item) override;
  void SetMenuCheck(int item, bool checked) override;
  bool IsMenuChecked(int item) override;
  void ShowPopupMenu(int menu) override;
  int DisplayMessage(const std::string& caption, const std::string& text, int flags) override;
  int DisplayMessageUtf8(const std::string& caption, const std::string& utf8Text, int flags) override;
  std::optional<std::string> InputRequester(const std::string& title, const std::string& prompt,
                             const std::string& defaultText) override;
  bool ChooseFont(FontChoice& font) override;
  std::string OpenFileRequester(const std::string& title, const std::string& defaultFile,
                                const std::string& pattern) override;
  std::string SaveFileRequesterWithType(const std::string& title, const std::string& defaultFile,
                                        const std::string& pattern, int& chosenType) override;
  std::string SaveFileRequester(const std::string& title, const std::string& defaultFile,
                                const std::string& pattern) override;
  bool ConfirmReplace(const std::string& title, const std::string& path) override;
  IdFormatChoice RunIdFormatDialog(const std::function<std::string(int)>& sample) override;
  void OpenProgressWindow(const std::string& title, int steps) override;
  void SetProgressText(const std::string& text) override;
  void SetProgressBar(int value) override;
  void CloseProgressWindow(int window, bool wait) override;
  void PumpEvents() override;
  bool ProgressCancelled() override;

  // ---- References, value lists and the editor popup (ValueListWindow.cpp,
  // EditorPopup.cpp) ---------------------------------------------------------
  ScreenPoint CursorPosition() override;
  ScreenRect DesktopWorkArea() override;
  ValueListAnswer RunValueListWindow(const std::string& title, const std::vector<std::string>& values, int x,
                                     int y) override;
  std::string SelectedText(int gadget) override;
  void ShowBuiltPopupMenu(const std::vector<PopupEntry>& entries) override;

  // --- Record sheet viewer (window 2): the window itself is in SheetViewer.cpp ---
  void RunSheetViewer(const std::string& caption, const std::string& text, const FontChoice& font) override;

  // --- Earlier versions of a record (window 6): VersionWindow.cpp ---
  int RunVersionWindow(const std::string& caption, const std::vector<std::string>& columns,
                       const std::vector<VersionEntry>& versions, const FontChoice& sheetFont) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int MessageBox(const std::string& caption, const QString& text, int flags);
  struct ListState;
  class ModalScope;

  void BuildGadget(const GadgetRow& gadget, QWidget* parent);
  QWidget* BuildGroupBox(const GadgetRow& gadget, QWidget* parent);
  QWidget* BuildLabel(const GadgetRow& gadget, QWidget* parent);
  QWidget* BuildTree(const GadgetRow& gadget, QWidget* parent);
  QWidget* BuildList(const GadgetRow& gadget, QWidget* parent);
  QWidget* BuildButton(const GadgetRow& gadget, QWidget* parent);
  QWidget* BuildComboBox(const GadgetRow& gadget, QWidget* parent);
  QWidget* BuildTextField(const GadgetRow& gadget, QWidget* parent);
  QWidget* BuildOption(const GadgetRow& gadget, QWidget* parent);
  QWidget* BuildRichEditor(const GadgetRow& gadget, QWidget* parent);
  void Place(QWidget* widget, const GadgetRow& gadget) const;
  // Grows the window and every gadget for a general font larger than drawn.
  void ApplyScale(double scale);
  void BuildMenus();
  void AddMenuEntries(QMenu* top, std::span<const MenuEntry> entries);
  QAction* AddItem(QMenu* menu, int item, const char* text);
  // Names, buddies, the Tab order of the value-list buttons, menu mnemonics
  // and the keys that stand for clicks (QtScreenKeys.cpp).
  void ApplyKeyboardAccess();
  bool HandleAccessKey(QWidget* focus, const QKeyEvent& key);
  void Register(int gadget, QWidget* widget);
  void Unregister(int gadget);
  int GadgetOf(QObject* object) const;
  ListState* List(int gadget);
  QTreeView* ListView(int gadget) const;
  QWidget* DialogParent() const;

  // Events: queued, so each reaches the program from the Qt loop itself.
  void Post(Event event);
  void PostOther(bool followUp = false);
  void DeliverNow(const Event& event, bool followUp);

  EventSink* const sink_;
  QMainWindow* main_ = nullptr;
  std::map<int, QPointer<QWidget>> gadgets_;
  std::unordered_map<const QObject*, int> numbers_;
  std::map<int, std::unique_ptr<ListState>> lists_;
  std::multimap<int, QAction*> actions_;
  QMenu* recordPopup_ = nullptr;
  QPointer<QMenu> builtPopup_;  // the editor popup last built
  std::unique_ptr<ProgressWindow> progress_;
  // The general font and the main window's factor for it; the small windows
  // show their gadgets in the same font and grow by the same factor.
  QFont generalFont_;
  double scale_ = 1.0;

  bool delivering_ = false;
  int modalDepth_ = 0;
  bool pendingOther_ = false;
  bool otherQueued_ = false;
  int followUps_ = 0;
  const QEvent* lastRightRelease_ = nullptr;
  quint64 lastRightStamp_ = 0;
};

// While a modal piece runs, nothing reaches the program; afterwards one
// "other" event lets the loop look at the window again.
class QtScreen::ModalScope {
 public:
  explicit ModalScope(QtScreen& s) : s_(s) { ++s_.modalDepth_; }
  ~ModalScope() {
    if (--s_.modalDepth_ == 0 && s_.pendingOther_ && !s_.delivering_) {
      s_.pendingOther_ = false;
      s_.PostOther(true);
    }
  }

 private:
  QtScreen& s_;
};

}  // namespace lorvik
