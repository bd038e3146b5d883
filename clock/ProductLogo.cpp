/*
 * Draws the program's pictures with QPainter at run time onto transparent pixmaps, so no image
 * files are needed. paintClockFace is the one clock drawing shared by the product logo and the
 * program icon. drawnIcon turns a painting lambda into a QIcon by running it at 16, 24 and 32
 * pixels. Every length is a fraction of the picture's side, and pen widths have a floor so that
 * the smallest sizes still show each stroke.
 */
#include "clock/ProductLogo.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

const QColor kFaceColour(0xF4, 0xF1, 0xE4);
const QColor kRimColour(0x3A, 0x5A, 0x1E);
const QColor kHandColour(0x20, 0x20, 0x20);
const QColor kAccentColour(0xC0, 0x1C, 0x1C);

// A clock face filling the square, hands at ten past ten.
void paintClockFace(QPainter& p, const QRectF& square) {
    const double side = square.width();
    const QPointF centre = square.center();
    // The rim is 8% of the side, at least 1 px. The ellipse is inset by half the rim so the whole
    // stroke stays inside the square: side 32 gives a rim of 2.56 and an inset of 1.28.
    const double rim = std::max(1.0, side * 0.08);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kRimColour, rim));
    p.setBrush(kFaceColour);
    p.drawEllipse(square.adjusted(rim / 2, rim / 2, -rim / 2, -rim / 2));

    // Ticks and hands are measured from the inner edge of the rim: side 32 gives a radius of 16 -
    // 2.56 = 13.44.
    const double radius = side / 2 - rim;
    // Hour ticks are drawn only at 32 px and above; the 16 and 22 px icons have the rim and hands
    // alone.
    if (side >= 32) {
        p.setPen(QPen(kHandColour, std::max(1.0, side * 0.025), Qt::SolidLine, Qt::RoundCap));
        for (int hour = 0; hour < 12; ++hour) {
            // Angles run clockwise from twelve o'clock, hence sin for x and -cos for y, because
            // screen y grows downwards: hour 3 gives an angle of π/2 and a direction of (1, 0).
            const double angle = hour * M_PI / 6;
            const QPointF dir(std::sin(angle), -std::cos(angle));
            // Each tick spans 78% to 92% of the radius, ending short of the rim.
            p.drawLine(centre + dir * radius * 0.78, centre + dir * radius * 0.92);
        }
    }
    auto hand = [&](double angle, double length, double width, const QColor& colour) {
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(centre, centre + QPointF(std::sin(angle), -std::cos(angle)) * radius * length);
    };
    // The hour hand sits a fifth of the way from ten towards eleven, the minute hand at two (ten
    // minutes), and the second hand at seven, in the accent colour.
    hand(10.2 * M_PI / 6, 0.5, std::max(1.5, side * 0.07), kHandColour);  // hour
    hand(2 * M_PI / 6, 0.75, std::max(1.0, side * 0.05), kHandColour);    // minute
    hand(7 * M_PI / 6, 0.8, std::max(1.0, side * 0.02), kAccentColour);   // second
    p.setPen(Qt::NoPen);
    p.setBrush(kAccentColour);
    // The hub dot covers the point where the three hands meet.
    p.drawEllipse(centre, side * 0.05, side * 0.05);
}

QPixmap transparentPixmap(const QSize& size) {
    QPixmap pixmap(size);
    // A new QPixmap's contents are undefined, so it is cleared to transparent before anything is
    // painted on it.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QPixmap clockPixmap(int side) {
    QPixmap pixmap = transparentPixmap(QSize(side, side));
    QPainter p(&pixmap);
    paintClockFace(p, QRectF(0, 0, side, side));
    return pixmap;
}

// A small icon drawn at the sizes tool buttons use.
template <typename Paint>
QIcon drawnIcon(Paint paint) {
    QIcon icon;
    // Each size gets its own pixmap, so the strokes are laid out for that size rather than scaled
    // from another one.
    for (int side : {16, 24, 32}) {
        QPixmap pixmap = transparentPixmap(QSize(side, side));
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        paint(p, double(side));
        // The painter is ended before the pixmap goes into the icon, so that the painting is
        // complete when the icon takes it.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

QPixmap DrawProductLogo(const QSize& size, const QColor& textColour) {
    QPixmap pixmap = transparentPixmap(size);
    QPainter p(&pixmap);
    // The face is as tall as the picture, but never wider than a third of it, and it is centred
    // vertically at the left. For 340×110: min(110, 340/3 = 113) = 110.
    const double side = std::min(size.height(), size.width() / 3);
    paintClockFace(p, QRectF(0, (size.height() - side) / 2, side, side));

    // The text starts 15% of the face's side past its left edge, at x = 126.5 for a side of 110.
    const QRectF textArea(side * 1.15, 0, size.width() - side * 1.15, size.height());
    QFont name(QStringLiteral("Sans Serif"));
    name.setBold(true);
    // The name is 30% of the height and the tagline 16%, with floors of 8 and 6 px: a height of
    // 110 gives 33 and 17 px.
    name.setPixelSize(std::max(8, int(size.height() * 0.30)));
    QFont line(QStringLiteral("Sans Serif"));
    line.setItalic(true);
    line.setPixelSize(std::max(6, int(size.height() * 0.16)));
    p.setPen(textColour);
    p.setFont(name);
    // The name is centred in the area shortened by a tenth of the height at the bottom, so it sits
    // above the middle. The tagline starts at 62% of the height, below it.
    p.drawText(textArea.adjusted(0, 0, 0, -size.height() * 0.1), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Quorvane"));
    p.setFont(line);
    p.drawText(textArea.adjusted(side * 0.05, size.height() * 0.62, 0, 0),
               Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Professional"));
    return pixmap;
}

QIcon ProgramIcon() {
    QIcon icon;
    // The clock face is drawn at each of these icon sizes, so the window and the notification area
    // can choose the nearest one.
    for (int side : {16, 22, 32, 48, 64, 128}) icon.addPixmap(clockPixmap(side));
    return icon;
}

QIcon KeyIcon(bool struckThrough) {
    return drawnIcon([&](QPainter& p, double s) {
        p.setPen(
            QPen(QColor(0x8A, 0x6A, 0x10), std::max(1.5, s * 0.1), Qt::SolidLine, Qt::RoundCap));
        p.setBrush(QColor(0xE8, 0xC2, 0x3A));
        // The key's bow is a filled circle at the upper left, its shaft runs down to the lower
        // right, and two short strokes across the shaft form the bits.
        p.drawEllipse(QPointF(s * 0.3, s * 0.35), s * 0.18, s * 0.18);
        p.drawLine(QPointF(s * 0.42, s * 0.47), QPointF(s * 0.85, s * 0.9));
        p.drawLine(QPointF(s * 0.66, s * 0.71), QPointF(s * 0.76, s * 0.61));
        p.drawLine(QPointF(s * 0.76, s * 0.81), QPointF(s * 0.86, s * 0.71));
        if (struckThrough) {
            p.setPen(QPen(kAccentColour, std::max(1.5, s * 0.12), Qt::SolidLine, Qt::RoundCap));
            // The strike runs from the lower left to the upper right across the whole key, in the
            // accent colour.
            p.drawLine(QPointF(s * 0.12, s * 0.88), QPointF(s * 0.88, s * 0.12));
        }
    });
}

QIcon HelpIcon() {
    return drawnIcon([&](QPainter& p, double s) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1E, 0x5A, 0xA8));
        p.drawEllipse(QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.88));
        QFont mark(QStringLiteral("Sans Serif"));
        mark.setBold(true);
        mark.setPixelSize(std::max(8, int(s * 0.7)));
        p.setFont(mark);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, QStringLiteral("?"));
    });
}

QIcon GlobeIcon() {
    return drawnIcon([&](QPainter& p, double s) {
        const QRectF ball(s * 0.1, s * 0.1, s * 0.8, s * 0.8);
        p.setPen(QPen(QColor(0x1E, 0x4E, 0x8C), std::max(1.0, s * 0.06)));
        p.setBrush(QColor(0xB8, 0xD8, 0xF4));
        p.drawEllipse(ball);
        p.setBrush(Qt::NoBrush);
        // A narrower ellipse, inset 22% on each side, draws the meridians; the two lines below are
        // the equator and the central meridian.
        p.drawEllipse(ball.adjusted(s * 0.22, 0, -s * 0.22, 0));
        p.drawLine(QPointF(ball.left(), ball.center().y()),
                   QPointF(ball.right(), ball.center().y()));
        p.drawLine(QPointF(ball.center().x(), ball.top()),
                   QPointF(ball.center().x(), ball.bottom()));
    });
}

QPixmap DrawInOutButtonFace(const QSize& size) {
    QPixmap pixmap = transparentPixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient shade(0, 0, 0, size.height());
    shade.setColorAt(0, QColor(0xFD, 0xFD, 0xF6));
    shade.setColorAt(1, QColor(0xD6, 0xD3, 0xC4));
    p.setPen(QPen(QColor(0x88, 0x86, 0x7A), 1));
    p.setBrush(shade);
    // The half-pixel offset puts the 1 px pen on pixel centres, and width - 1 keeps the right and
    // bottom edges inside the pixmap.
    p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 8, 8);
    return pixmap;
}
