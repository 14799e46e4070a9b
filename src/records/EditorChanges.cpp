#include "records/EditorChanges.h"

namespace lorvik {

void RememberEditorRecord(App& app) {
  for (size_t i = 0; i < kRecordFields.size(); ++i)
    app.state.editorSnapshot[i] = app.screen.GetText(kRecordFields[i]);
  // The editor holds a record as loaded or saved now, no earlier version.
  app.state.restoredVersionOf.clear();
}

bool HasUnsavedChanges(App& app) {
  for (size_t i = 0; i < kRecordFields.size(); ++i)
    if (app.screen.GetText(kRecordFields[i]) != app.state.editorSnapshot[i]) return true;
  return false;
}

bool MayReplaceEditorRecord(App& app, const std::string& target) {
  if (!HasUnsavedChanges(app)) return true;
  // The record the user has been working on: as loaded, or as typed when
  // nothing was loaded yet.
  std::string id = app.state.editorSnapshot[0];
  if (id.empty()) id = app.screen.GetText(IdField);
  const std::string question =
      "Die \xC4nderungen an [" + id + "] sind nicht gespeichert. Trotzdem [" + target + "] \xF6" "ffnen?";
  return app.Message(question, MbIconQuestion | MbYesNo | MbDefaultSecond) == ResultYes;
}

}  // namespace lorvik
