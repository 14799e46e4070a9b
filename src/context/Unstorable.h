#pragma once
// Characters a user typed that the stored texts (Windows-1252) cannot hold. A
// command that would store or search such a text names them and stops, so
// nothing is stored or searched with question marks in their place.
#include <span>
#include <string>

#include "ui/Screen.h"

namespace lorvik {

struct NamedGadget {
  int gadget;
  const char* caption;  // as the user knows the field
};

// One line per gadget with such characters, in UTF-8, each character beside its
// code ("Titel: \u0142 U+0142, \u4E2D U+4E2D"); empty when all texts can be kept.
std::string UnstorableLines(Screen& screen, std::span<const NamedGadget> gadgets);

}  // namespace lorvik
