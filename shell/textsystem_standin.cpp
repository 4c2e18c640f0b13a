// Stands in for the text system (character set file, glyphs and fonts),
// which replaces this file: there are no font pages to build or release yet.
#include "shell/textsystem.h"

bool TextSystemInit() { return true; }
void TextSystemShutdown() {}
