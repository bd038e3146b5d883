#pragma once

class QImage;
class QPrinter;

namespace ui {

// Prints an image (a window's, for a screen print) on one page of a printer
// already chosen, as large as the printable area allows without distorting it.
// False when the printer could not be started.
bool printImageOnOnePage(const QImage& image, QPrinter& printer);

}  // namespace ui
