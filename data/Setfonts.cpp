#include "data/Setfonts.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLineEdit>
#include <QListView>
#include <QTableView>
#include <QWidget>
#include <cmath>

namespace {

// The system colours by their number.
struct SystemColorEntry {
    int index;
    SystemColorRole where;
};

constexpr SystemColorEntry kSystemColors[] = {
    {0, {QPalette::Active, QPalette::Mid}},                 // scroll bar
    {1, {QPalette::Active, QPalette::Dark}},                // desktop
    {2, {QPalette::Active, QPalette::Highlight}},           // active caption
    {3, {QPalette::Active, QPalette::Mid}},                 // inactive caption
    {4, {QPalette::Active, QPalette::Window}},              // menu
    {5, {QPalette::Active, QPalette::Base}},                // window
    {6, {QPalette::Active, QPalette::Shadow}},              // window frame
    {7, {QPalette::Active, QPalette::WindowText}},          // menu text
    {8, {QPalette::Active, QPalette::Text}},                // window text
    {9, {QPalette::Active, QPalette::HighlightedText}},     // caption text
    {10, {QPalette::Active, QPalette::Window}},             // active border
    {11, {QPalette::Active, QPalette::Window}},             // inactive border
    {12, {QPalette::Active, QPalette::Dark}},               // application workspace
    {13, {QPalette::Active, QPalette::Highlight}},          // highlight
    {14, {QPalette::Active, QPalette::HighlightedText}},    // highlighted text
    {15, {QPalette::Active, QPalette::Button}},             // button face
    {16, {QPalette::Active, QPalette::Dark}},               // button shadow
    {17, {QPalette::Disabled, QPalette::Text}},             // grey text
    {18, {QPalette::Active, QPalette::ButtonText}},         // button text
    {19, {QPalette::Inactive, QPalette::WindowText}},       // inactive caption text
    {20, {QPalette::Active, QPalette::Light}},              // button highlight
    {21, {QPalette::Active, QPalette::Shadow}},             // 3-D dark shadow
    {22, {QPalette::Active, QPalette::Midlight}},           // 3-D light
    {23, {QPalette::Active, QPalette::ToolTipText}},        // tooltip text
    {24, {QPalette::Active, QPalette::ToolTipBase}},        // tooltip background
    {26, {QPalette::Active, QPalette::Link}},               // hot-tracked item
    {27, {QPalette::Active, QPalette::Highlight}},          // gradient of the active caption
    {28, {QPalette::Active, QPalette::Mid}},                // gradient of the inactive caption
    {29, {QPalette::Active, QPalette::Highlight}},          // highlighted menu item
    {30, {QPalette::Active, QPalette::Window}},             // menu bar
};

struct FaceKind {
    const char* name;
    QFont::StyleHint hint;
};

// Faces the settings of a data folder may name that a desktop here seldom has.
constexpr FaceKind kKnownFaces[] = {
    {"MS Sans Serif", QFont::SansSerif},   {"Microsoft Sans Serif", QFont::SansSerif},
    {"MS Shell Dlg", QFont::SansSerif},    {"MS Shell Dlg 2", QFont::SansSerif},
    {"Arial", QFont::SansSerif},           {"Tahoma", QFont::SansSerif},
    {"Verdana", QFont::SansSerif},         {"Segoe UI", QFont::SansSerif},
    {"Courier New", QFont::Monospace},     {"Courier", QFont::Monospace},
    {"Lucida Console", QFont::Monospace},  {"Consolas", QFont::Monospace},
    {"Fixedsys", QFont::Monospace},        {"Terminal", QFont::Monospace},
    {"Times New Roman", QFont::Serif},     {"MS Serif", QFont::Serif},
    {"Georgia", QFont::Serif},
};

constexpr int kFixedPitch = 2;
constexpr double kScreenDotsPerInch = 96.0;

QFont::StyleHint styleHintFor(const TFont& font)
{
    if (font.Pitch == kFixedPitch) return QFont::Monospace;
    for (const auto& face : kKnownFaces)
        if (font.Name.compare(QLatin1String(face.name), Qt::CaseInsensitive) == 0) return face.hint;
    return QFont::AnyStyle;
}

// An installed face that Qt itself takes as fixed pitch, for a fixed-pitch face
// that is not installed: the desktop's own choice for "monospace" need not be
// one. Empty when there is none.
QString installedFixedPitchFamily()
{
    const QStringList families = QFontDatabase::families();
    for (const QString& family : families) {
        if (!QFontDatabase::isFixedPitch(family)) continue;
        if (QFontInfo(QFont(family)).fixedPitch()) return family;
    }
    return {};
}

bool isInstalled(const QString& family)
{
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

// Whether a widget lies inside another window than the form, or inside an entry
// control of the form (the line edit of a combo box, the header of a grid).
bool belongsToOtherControl(const QWidget* form, const QWidget* widget)
{
    for (const QWidget* w = widget->parentWidget(); w && w != form; w = w->parentWidget())
        if (IsEntryControl(w) || w->isWindow()) return true;
    return widget->isWindow();
}

}  // namespace

std::optional<SystemColorRole> SystemColorRoleOf(qint32 color)
{
    if (color >= 0) return std::nullopt;
    const int index = color & 0xFF;
    for (const auto& entry : kSystemColors)
        if (entry.index == index) return entry.where;
    return std::nullopt;
}

QColor ToQColor(qint32 color, const QPalette& palette)
{
    if (color < 0) {
        const auto where = SystemColorRoleOf(color);
        return where ? palette.color(where->group, where->role) : QColor(Qt::black);
    }
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

QColor ToQColor(qint32 color)
{
    return ToQColor(color, QApplication::palette());
}

qint32 FromQColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return qint32(rgb.red()) | (qint32(rgb.green()) << 8) | (qint32(rgb.blue()) << 16);
}

QFont ToQFont(const TFont& font)
{
    QFont result;
    result.setResolveMask(0);  // what is not set here follows the widget's parent
    if (!font.Name.isEmpty()) result.setFamily(font.Name);
    const QFont::StyleHint hint = styleHintFor(font);
    result.setStyleHint(hint);
    if (hint == QFont::Monospace && !font.Name.isEmpty() && !isInstalled(font.Name)) {
        // The stored name stays first, so it is what is read back and saved.
        const QString fixed = installedFixedPitchFamily();
        if (!fixed.isEmpty()) result.setFamilies({font.Name, fixed});
    }
    if (font.Pitch == kFixedPitch) result.setFixedPitch(true);
    if (font.Size > 0) {
        result.setPointSize(font.Size);
    } else if (font.Height != 0) {
        // A negative height is the character height in pixels, a positive one the
        // cell height; both are taken as the pixel size.
        result.setPixelSize(std::abs(font.Height));
    }
    result.setWeight(font.Bold ? QFont::Bold : QFont::Normal);
    result.setItalic(font.Italic);
    result.setUnderline(false);
    result.setStrikeOut(false);
    return result;
}

TFont FromQFont(const QFont& font, qint32 color)
{
    TFont result;
    result.Name = font.family();
    result.Color = color;
    if (font.pointSizeF() > 0) {
        result.SetSize(int(std::lround(font.pointSizeF())));
    } else if (font.pixelSize() > 0) {
        result.Size = int(std::lround(font.pixelSize() * 72.0 / kScreenDotsPerInch));
        result.Height = -font.pixelSize();
    }
    result.Pitch = font.fixedPitch() ? kFixedPitch : 0;
    result.Bold = font.weight() >= QFont::Bold;
    result.Italic = font.italic();
    return result;
}

void ApplyFont(QWidget* widget, const TFont& font)
{
    if (!widget) return;
    widget->setFont(ToQFont(font));
    // A system colour is taken from the desktop's palette for this kind of widget,
    // not from the parent, whose texts may have a colour of their own. Disabled
    // texts keep their grey.
    const QColor color = ToQColor(font.Color, QApplication::palette(widget));
    QPalette palette = widget->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(group, role, color);
    widget->setPalette(palette);
}

bool IsEntryControl(const QWidget* widget)
{
    if (!widget) return false;
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QListView*>(widget) ||
           qobject_cast<const QTableView*>(widget) || widget->property("entryControl").toBool();
}

void SetFonts(QWidget* form, const std::optional<TFont>& font)
{
    if (!form || !font) return;
    for (QWidget* widget : form->findChildren<QWidget*>()) {
        if (!IsEntryControl(widget) || belongsToOtherControl(form, widget)) continue;
        ApplyFont(widget, *font);
    }
}
