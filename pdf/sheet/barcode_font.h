// The barcode font the sheet's PDF417 rows are written in: installed once for
// the user and made known to this process before the sheet measures it.
#pragma once

namespace pdf::sheet {

// Writes the module's font as pdffont.ttf beside the module and installs it,
// unless the fonts folder already holds a pdffont.ttf; then makes sure the
// process resolves the font's family to that face, so its widths are ours.
// Raises the installer's errors, the file errors of writing the copy, and
// the installer's "AddFontResource" error when the face cannot be made known.
void PrepareBarcodeFont();

}  // namespace pdf::sheet
