#pragma once
// Delphi's edit masks as the class library formats a text with them (FormatMaskText).

#include <QString>

// A mask is "mask;save;blank". Mask characters take one character of Value each (0 9 # L l
// A a C c); the directives ! > < take none ("!" anywhere fills from the right); "\x" is the
// literal x; ":" and "/" are the locale's time and date separators; "_" is a blank; every
// other character is a literal. With save "0" (literals not part of the value) the literals
// are put between the value's characters; otherwise the value carries them where the mask
// has them and a missing one is put in. Missing characters show as blanks; characters of
// Value beyond the mask are kept at the end (at the start when filling from the right).
// The case directives change no character here, as in the class library.
QString FormatMaskText(const QString& EditMask, const QString& Value);
