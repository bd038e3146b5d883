#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

// The product's pictures, drawn rather than stored: the logo of the splash and
// the about box, the program's icon (window, notification area) and the small
// pictures of the clock screen's captionless buttons.

// The clock face with "Quorvane" and "Professional" beside it, on a transparent
// ground; the text takes the colour given.
QPixmap DrawProductLogo(const QSize& size, const QColor& textColour);
// The clock face alone, at the usual icon sizes.
QIcon ProgramIcon();
// A key (change password) and a key struck through (cancel passwords).
QIcon KeyIcon(bool struckThrough);
// A question mark in a circle (help).
QIcon HelpIcon();
// A globe (the maker's web site).
QIcon GlobeIcon();
// The face of the In/Out button, on which its caption stands.
QPixmap DrawInOutButtonFace(const QSize& size);
