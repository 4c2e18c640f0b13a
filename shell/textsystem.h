#pragma once
// The text system as the rest of the shell sees it: start-up loads the
// character set file and builds the font pages; shut-down releases them.

// Loads the character set file and builds the font pages; false (with a
// message in the log) when the file is missing or refused, in which case
// text draws with the fallback glyphs.
bool TextSystemInit();
// Releases the font pages and glyph caches.
void TextSystemShutdown();
