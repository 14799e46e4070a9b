/*
 * Holds the main window's layout as constant tables: its gadgets, the button pictures, the menu
 * bar, the record pop-up menu and the list columns. It hands them out as spans or as single rows
 * found by key. Each lookup scans its table in order and returns the first match, so a duplicated
 * key would hide its later row. RecordTree and RecordList carry identical placement numbers; the
 * browse code shows one and hides the other, so they take turns in one spot.
 */
#include "context/Window.h"

namespace lorvik {
namespace {
using K = GadgetKind;
// In creation order: the tab order follows it.
constexpr GadgetRow kGadgets[] = {
    {EditorFrame, K::GroupBox, 5, 215, 770, 320, "Editor", NoPicture, "EditorFrame"},
    {DatabaseFrame, K::GroupBox, 5, 10, 605, 195, "Datenbank", NoPicture, "DatabaseFrame"},
    {SearchFrame, K::GroupBox, 615, 10, 160, 195, "Suchen", NoPicture, "SearchFrame"},
    {LastChangeFrame, K::GroupBox, 15, 304, 185, 37, "Letzte \xC4nderung", NoPicture, "LastChangeFrame"},
    {IdLabel, K::Label, 15, 235, 65, 15, "ID", NoPicture, "IdLabel"},
    {TitleLabel, K::Label, 100, 235, 25, 15, "Titel", NoPicture, "TitleLabel"},
    {AuthorsLabel, K::Label, 505, 235, 85, 15, "Autoren", NoPicture, "AuthorsLabel"},
    {KeywordsLabel, K::Label, 15, 350, 100, 15, "Schlagworte", NoPicture, "KeywordsLabel"},
    {SourcesLabel, K::Label, 15, 445, 120, 15, "Quellen", NoPicture, "SourcesLabel"},
    {ContentLabel, K::Label, 215, 295, 235, 15, "Inhalt", NoPicture, "ContentLabel"},
    {LastChangeLabel, K::Label, 24, 318, 160, 18, "", NoPicture, "LastChangeLabel"},
    {CategoryLabel, K::Label, 625, 30, 145, 15, "Kategorie", NoPicture, "CategoryLabel"},
    {SearchTextLabel, K::Label, 625, 75, 95, 15, "Suchtext", NoPicture, "SearchTextLabel"},
    {RecordTree, K::Tree, 15, 30, 585, 140, "", NoPicture, "RecordTree"},
    {RecordList, K::List, 15, 30, 585, 140, "ID", NoPicture, "RecordList"},
    {ShowButton, K::PictureButton, 15, 175, 140, 25, "Anzeigen", PictureShow, "ShowButton"},
    {OpenButton, K::PictureButton, 160, 175, 140, 25, "Editieren", PictureEdit, "OpenButton"},
    {DeleteButton, K::PictureButton, 305, 175, 140, 25, "L\xF6schen", PictureDelete, "DeleteButton"},
    {CategoryCombo, K::ComboBox, 625, 45, 140, 125, "", NoPicture, "CategoryCombo"},
    {SearchTextField, K::TextField, 625, 90, 140, 25, "", NoPicture, "SearchTextField"},
    {ValueListButton, K::PictureButton, 725, 75, 40, 13, "", PictureDownArrow, "ValueListButton"},
    {LinkFrame, K::GroupBox, 625, 125, 140, 40, "Verkn\xFCpfung", NoPicture, "LinkFrame"},
    {AndOption, K::Option, 635, 140, 45, 20, "UND", NoPicture, "AndOption"},
    {OrOption, K::Option, 700, 140, 60, 20, "ODER", NoPicture, "OrOption"},
    {SearchButton, K::PictureButton, 625, 175, 140, 25, "Suchen", PictureSearch, "SearchButton"},
    {IdField, K::TextField, 15, 250, 80, 25, "", NoPicture, "IdField"},
    {TitleField, K::TextField, 100, 250, 386, 25, "", NoPicture, "TitleField"},
    {TitleListButton, K::PictureButton, 485, 250, 15, 25, "", PictureDownArrow, "TitleListButton"},
    {AuthorsField, K::TextField, 505, 250, 246, 25, "", NoPicture, "AuthorsField"},
    {AuthorListButton, K::PictureButton, 750, 250, 15, 25, "", PictureDownArrow, "AuthorListButton"},
    {KeywordsEditor, K::RichEditor, 15, 365, 185, 65, "", NoPicture, "KeywordsEditor"},
    {StructureButton, K::PictureButton, 120, 351, 40, 13, "", PictureTree, "StructureButton"},
    {KeywordListButton, K::PictureButton, 160, 351, 40, 13, "", PictureDownArrow, "KeywordListButton"},
    {SourcesEditor, K::RichEditor, 15, 460, 185, 50, "", NoPicture, "SourcesEditor"},
    {SourceListButton, K::PictureButton, 160, 446, 40, 13, "", PictureDownArrow, "SourceListButton"},
    {ContentEditor, K::RichEditor, 215, 310, 550, 200, "", NoPicture, "ContentEditor"},
    {IdScanButton, K::PushButton, 715, 294, 50, 16, "ID-Scan", NoPicture, "IdScanButton"},
    {NewButton, K::PictureButton, 15, 520, 140, 25, "Neu", PictureNew, "NewButton"},
    {SaveButton, K::PictureButton, 160, 520, 140, 25, "Speichern", PictureSave, "SaveButton"},
    {IdListButton, K::PictureButton, 305, 520, 140, 25, "ID-Links", PictureIdLinks, "IdListButton"},
    {SheetButton, K::PictureButton, 480, 520, 140, 25, "Kopieren", PictureCopy, "SheetButton"},
    {RunSnippetButton, K::PictureButton, 625, 520, 140, 25, "Starten", PictureRun, "RunSnippetButton"},
};

// One row per Picture, which gadget rows name as their picture. FindPicture stops at the first row
// with the key, so row order does not affect lookups. NoPicture has no row here, so looking it up
// yields nullptr.
constexpr PictureRow kPictures[] = {
    {PicturePrint, 69, 19, "Drucken"},
    {PictureSave, 76, 15, "Speichern"},
    {PictureDelete, 68, 16, "L\xF6schen"},
    {PictureNew, 41, 15, "Neu"},
    {PictureSearch, 61, 15, "Suchen"},
    {PictureEdit, 70, 15, "Editieren"},
    {PictureTree, 13, 13, ""},
    {PictureCopy, 68, 16, "Kopieren"},
    {PictureDownArrow, 9, 6, ""},
    {PictureBlank, 16, 16, ""},
    {PictureShow, 70, 15, "Anzeigen"},
    {PictureLink, 16, 16, ""},
    {PictureRun, 63, 16, "Starten"},
    {PictureIdLinks, 65, 15, "ID-Links"},
};

using M = MenuEntryKind;
// A flat sequence: each MenuBegin opens a top-level menu, and no entry closes one, so the next
// MenuBegin or the table's end does. SubmenuBegin and SubmenuEnd bracket nested menus and must
// stay paired. Only Item entries carry a command number; the others carry 0. The literal split
// after "\xDC" (and after "\xF6" in the pop-up) is needed because a \x escape takes every
// following hex digit, and the next letters are hex digits.
constexpr MenuEntry kMenuBar[] = {
    {M::MenuBegin, 0, "Konfiguration"},
    {M::Item, MenuWarnings, "Warnhinweise"},
    {M::Item, MenuPbMode, "PB Modus"},
    {M::SubmenuBegin, 0, "Schriftart"},
    {M::Item, MenuFontGeneral, "Allgemein"},
    {M::Item, MenuFontSynopsis, "Synopsis"},
    {M::Item, MenuFontDocument, "Dokument-Ansicht"},
    {M::SubmenuEnd, 0, ""},
    {M::SubmenuBegin, 0, "Dokument-Ansicht"},
    {M::Item, MenuViewer, "Lorvik-Viewer"},
    {M::Item, MenuNotePad, "NotePad (Windows)"},
    {M::Item, MenuHtml, "HTML (Browser)"},
    {M::SubmenuEnd, 0, ""},
    {M::Separator, 0, ""},
    {M::Item, MenuDefaults, "Standard-Einstellungen"},
    {M::Separator, 0, ""},
    {M::Item, MenuEnd, "Ende"},
    {M::MenuBegin, 0, "Daten"},
    {M::Item, MenuExport, "Exportieren"},
    {M::Item, MenuExportOther, "Exportieren f\xFCr andere Programme\x85"},
    {M::Item, MenuImport, "Importieren"},
    {M::Item, MenuImportTable, "Tabelle importieren\x85"},
    {M::Separator, 0, ""},
    {M::Item, MenuCompress, "Komprimieren"},
    {M::Item, MenuUndelete, "Undelete"},
    {M::Item, MenuFormat, "Formatieren"},
    {M::Separator, 0, ""},
    {M::Item, MenuDeleteAll, "Alle l\xF6schen"},
    {M::MenuBegin, 0, "Ansicht"},
    {M::Item, MenuListView, "Listen-Darstellung"},
    {M::Item, MenuStructure, "Struktur"},
    {M::SubmenuBegin, 0, "Baum-Diagramm"},
    {M::Item, MenuTreeAuthors, "Autoren"},
    {M::Item, MenuTreeTitles, "Titel"},
    {M::Item, MenuTreeKeywords, "Schlagworte"},
    {M::Item, MenuTreeSources, "Quellen"},
    {M::SubmenuEnd, 0, ""},
    {M::MenuBegin, 0, "Info"},
    {M::Item, MenuAbout, "\xDC" "ber Lorvik"},
    {M::Separator, 0, ""},
    {M::Item, MenuWebPage, "Lorvik Webseite"},
};

// The same entry kinds without any MenuBegin, so the whole table forms one menu; separators split
// the commands into three groups.
constexpr MenuEntry kRecordPopup[] = {
    {M::Item, PopupShow, "Anzeigen"},
    {M::Item, PopupEdit, "Editieren"},
    {M::Separator, 0, ""},
    {M::Item, PopupDelete, "L\xF6schen"},
    {M::Separator, 0, ""},
    {M::Item, PopupOpenLink, "Dokument-Link \xF6" "ffnen"},
    {M::Item, PopupReferencesHere, "Verweise hierher"},
    {M::Item, PopupVersions, "Fr\xFChere Fassungen\x85"},
};

// The four columns of the record list, in display order; the first caption matches the caption of
// the RecordList gadget row.
constexpr ListColumnRow kColumns[] = {{"ID", 90}, {"Titel", 260}, {"Autoren", 170}, {"Lfn", 40}};
}  // namespace

// Each span views a constexpr array with static storage, so it stays valid for the whole run and
// copies nothing.
std::span<const GadgetRow> MainGadgets() { return kGadgets; }
std::span<const PictureRow> Pictures() { return kPictures; }
std::span<const MenuEntry> MenuBar() { return kMenuBar; }
std::span<const MenuEntry> RecordPopupEntries() { return kRecordPopup; }
std::span<const ListColumnRow> RecordListColumns() { return kColumns; }

// A linear scan of kPictures that returns the first row with this key, or nullptr when no row
// holds it.
const PictureRow* FindPicture(Picture p) {
  for (const auto& s : kPictures)
    if (s.picture == p) return &s;
  return nullptr;
}

// Searches through MainGadgets, so it sees exactly the rows of kGadgets; a number no row carries
// gives nullptr.
const GadgetRow* FindGadget(int number) {
  for (const auto& g : MainGadgets())
    if (g.number == number) return &g;
  return nullptr;
}

}  // namespace lorvik
