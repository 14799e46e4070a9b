#pragma once
// The editor's record and its unsaved changes: what the six record fields
// held when the record was loaded, prepared new or last saved, and the
// question before anything replaces a record the user has changed.
#include <array>
#include <string>

#include "context/App.h"
#include "context/Window.h"

namespace lorvik {

// The six fields a save stores, in the order of AppState::editorSnapshot.
inline constexpr std::array<int, 6> kRecordFields = {IdField,       TitleField,    AuthorsField,
                                                     KeywordsEditor, SourcesEditor, ContentEditor};

// Takes what the fields show now as the record's loaded or saved state (no
// longer an earlier version waiting to be restored).
void RememberEditorRecord(App& app);
// True when any of the six fields differs from that state.
bool HasUnsavedChanges(App& app);
// Before the editor's record is replaced by `target`: true when nothing is
// unsaved or the user answers Yes. The question guards the user's work, so it
// is asked whatever the warnings setting says; its default is No.
bool MayReplaceEditorRecord(App& app, const std::string& target);

}  // namespace lorvik
