/*
 * Checks how fonts are stored and applied: the text that FontToString writes and StringToFont
 * reads back, including malformed texts, the mapping from stored colour numbers to QColors through
 * a palette, the mapping between TFont and QFont with its fallback to an installed face of the
 * needed pitch, and SetFonts giving a field font to the entry controls of one window only. The
 * last test covers how the settings dialog's field and printer fonts follow its dialog font until
 * they are given a font of their own. makeFont builds every font from its stored fields, so the
 * expectations compare whole TFont values. PrintTo lets gtest print such a value in a failure as
 * its stored text.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>
#include <QVBoxLayout>

#include "data/Setfonts.h"
#include "data_fixture.h"

// Failures name the fields of a font.
static void PrintTo(const TFont& font, std::ostream* os)
{
    *os << TSettingsForm::FontToString(font).toStdString();
}

namespace {

TFont makeFont(const QString& name, qint32 color, int pitch, int size, bool bold, bool italic)
{
    // Every stored field is set explicitly, so two fonts built with the same arguments compare
    // equal field by field.
    TFont font;
    font.Name = name;
    font.Color = color;
    font.Pitch = pitch;
    // The size goes through SetSize rather than a plain assignment, so the font is built the way a
    // setter builds it and not only by filling one field.
    font.SetSize(size);
    font.Bold = bold;
    font.Italic = italic;
    return font;
}

// These system colours are only tied to palette roles here through the colour test below:
// clBtnFace gives the Button colour, clHighlight the Highlight colour and clGrayText the disabled
// Text colour.
constexpr qint32 clBtnFace = qint32(0x8000000F);
constexpr qint32 clHighlight = qint32(0x8000000D);
constexpr qint32 clGrayText = qint32(0x80000011);

TEST(FontText, EveryStoredFieldSurvivesASaveAndALoad)
{
    // The cases cover the design default, a plain colour, a system colour, a name holding "%" and
    // "%2" that must come back literally, a non-ASCII name, and bold and italic in every pairing.
    const TFont fonts[] = {
        DesignFont(),
        makeFont(QStringLiteral("Courier New"), 0x0000FF, 2, 12, true, false),
        makeFont(QStringLiteral("Font %2 Pro 100%"), clBtnFace, 1, 9, false, true),
        makeFont(QStringLiteral("Ümlaut Sans"), 0x00804020, 0, 72, true, true),
    };
    // The second argument differs from every font above in every field, so a field that
    // StringToFont fails to read shows up as this value instead of passing unnoticed.
    const TFont other = makeFont(QStringLiteral("Other"), 1, 1, 1, false, false);
    for (const TFont& font : fonts) {
        const QString text = TSettingsForm::FontToString(font);
        SCOPED_TRACE(text.toStdString());
        // Six separators mean seven fields, so a field dropped or added in FontToString fails here
        // before the full comparison does.
        EXPECT_EQ(text.count(u':'), 6);
        EXPECT_EQ(TSettingsForm::StringToFont(text, other), font);
    }
}

TEST(FontText, MalformedTextsGiveWhatTheirFieldsHold)
{
    // A fallback that is bold, italic and coloured makes it easy to tell a value read from the
    // text apart from a value taken over from the fallback.
    const TFont fallback = makeFont(QStringLiteral("Fallback"), 5, 0, 8, true, true);
    struct Case {
        QString text;
        bool isDefault;
        QString name;
        qint32 color;
        int size;
        bool bold;
        bool italic;
    };
    const Case cases[] = {
        {QStringLiteral("A:1:2:0:9"), true, {}, 0, 0, false, false},
        // Ten characters are read. With a field short, the size is lost: its ":" is missing.
        {QStringLiteral("A:1:2:0:12"), false, QStringLiteral("A"), 1, 0, false, false},
        // A face name holding ":" is cut there, and the fields after it move along.
        {QStringLiteral("Times:New:Roman:0:-13:0:10:B: "), false, QStringLiteral("Times"), 0, -13, false, false},
        // After each field only 255 characters of the rest are kept.
        {QStringLiteral("Arial:") + QString(300, u'7') + QStringLiteral(":-13:0:10:B:I"), false,
         QStringLiteral("Arial"), 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.left(40).toStdString());
        const TFont font = TSettingsForm::StringToFont(c.text, fallback);
        // Only a fully rejected text returns the fallback itself, so the remaining fields are not
        // compared in that case.
        if (c.isDefault) {
            EXPECT_EQ(font, fallback);
            continue;
        }
        EXPECT_EQ(font.Name, c.name);
        EXPECT_EQ(font.Color, c.color);
        EXPECT_EQ(font.Size, c.size);
        // Height is expected to follow the parsed size through HeightForSize, so a size of 0 or
        // -13 is checked in both fields.
        EXPECT_EQ(font.Height, TFont::HeightForSize(c.size));
        EXPECT_EQ(font.Bold, c.bold);
        EXPECT_EQ(font.Italic, c.italic);
    }
}

TEST(FontColours, PlainColoursAreRgbAndSystemColoursFollowThePalette)
{
    // Each role gets a distinct colour, so a system colour that resolves to the wrong role fails
    // visibly.
    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::Text, QColor(1, 1, 1));
    palette.setColor(QPalette::Active, QPalette::Button, QColor(2, 2, 2));
    palette.setColor(QPalette::Active, QPalette::Highlight, QColor(3, 3, 3));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(4, 4, 4));
    const struct {
        qint32 color;
        QColor expected;
    } cases[] = {
        {0x000000FF, QColor(255, 0, 0)},     {0x0000FF00, QColor(0, 255, 0)},
        {0x00FF0000, QColor(0, 0, 255)},     {0x00563412, QColor(0x12, 0x34, 0x56)},
        {clWindowText, QColor(1, 1, 1)},     {clBtnFace, QColor(2, 2, 2)},
        {clHighlight, QColor(3, 3, 3)},      {clGrayText, QColor(4, 4, 4)},
        {qint32(0x800000FE), QColor(Qt::black)},  // no such system colour
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.color);
        EXPECT_EQ(ToQColor(c.color, palette), c.expected);
        // System colours are negative as qint32 and depend on the palette, so only plain colours
        // are checked for a round trip back through FromQColor.
        if (c.color >= 0) {
            EXPECT_EQ(FromQColor(c.expected), c.color);
        }
    }
    // A value without the system bit, even white, names no palette role.
    EXPECT_FALSE(SystemColorRoleOf(0x00FFFFFF));
}

TEST(FontMapping, QtFontsCarryTheStoredFields)
{
    const TFont fonts[] = {
        makeFont(QStringLiteral("DejaVu Sans"), 0x0000FF, 0, 11, true, false),
        makeFont(QStringLiteral("Courier New"), clWindowText, 2, 10, false, true),
    };
    for (const TFont& font : fonts) {
        SCOPED_TRACE(font.Name.toStdString());
        const QFont qfont = ToQFont(font);
        // The QFont carries the stored size as points, and it is compared with Size and not with
        // Height.
        EXPECT_EQ(qfont.pointSize(), font.Size);
        // A QFont has no colour, so FromQFont takes the colour as a separate argument, and the
        // round trip must give back every other field unchanged.
        EXPECT_EQ(FromQFont(qfont, font.Color), font);
    }

    QFont underlined = ToQFont(fonts[0]);
    underlined.setUnderline(true);
    underlined.setStrikeOut(true);
    // TFont keeps no underline or strike-out, so these flags are lost on the way through FromQFont
    // and ToQFont.
    const QFont reloaded = ToQFont(FromQFont(underlined, 0));
    EXPECT_FALSE(reloaded.underline());
    EXPECT_FALSE(reloaded.strikeOut());

    TFont byHeight = makeFont(QStringLiteral("DejaVu Sans"), 0, 0, 0, false, false);
    // With a size of 0 and a negative Height, ToQFont sets the pixel size to the magnitude of the
    // height, so -15 gives 15 pixels.
    byHeight.Height = -15;
    EXPECT_EQ(ToQFont(byHeight).pixelSize(), 15);
}

TEST(FontMapping, MissingFacesFallBackToAnInstalledFaceOfTheSameKind)
{
    // The guards below make sure the requested faces are absent and that a fixed-pitch face
    // exists, so the fallback, not an installed face with the same name, decides the result.
    const QStringList families = QFontDatabase::families();
    const bool haveFixed = std::any_of(families.begin(), families.end(),
                                       [](const QString& f) { return QFontDatabase::isFixedPitch(f); });
    ASSERT_TRUE(haveFixed) << "scripts/setup.sh installs fonts-liberation, whose Liberation Mono is fixed pitch";
    ASSERT_FALSE(families.contains(QStringLiteral("Courier New")));
    ASSERT_FALSE(families.contains(QStringLiteral("MS Sans Serif")));

    const QFont courier = ToQFont(makeFont(QStringLiteral("Courier New"), 0, 0, 10, false, false));
    // Pitch 0 is requested here, yet the resolved face is fixed pitch, so the fallback for this
    // missing face still picks a face of the same kind.
    EXPECT_TRUE(QFontInfo(courier).fixedPitch());
    EXPECT_EQ(courier.family(), QStringLiteral("Courier New")) << "the stored name is kept";
    EXPECT_FALSE(QFontInfo(ToQFont(DesignFont())).fixedPitch());
    // A face name that matches nothing, combined with pitch 2, still resolves to a fixed-pitch
    // face.
    EXPECT_TRUE(QFontInfo(ToQFont(makeFont(QStringLiteral("No Such Face"), 0, 2, 10, false, false))).fixedPitch())
        << "any face of fixed pitch";
}

// A form with one control of every kind: entry controls and others.
struct SampleForm {
    // This widget is the parent of every control and of the child dialog, so destroying the sample
    // destroys them all.
    QWidget form;
    // These controls are expected to receive the field font.
    std::vector<QWidget*> entries;
    // These controls are expected to keep their own font and text colour.
    std::vector<QWidget*> others;

    SampleForm()
    {
        auto* layout = new QVBoxLayout(&form);
        auto* combo = new QComboBox;
        combo->setEditable(true);
        // A plain QWidget counts as an entry control only through this property, so the property
        // itself is what SetFonts has to honour here.
        auto* lookup = new QWidget;  // a control of the system's own that declares itself
        lookup->setProperty("entryControl", true);
        // The editable combo box, the spin and date editors, the list widget and the table view
        // must all count as entry controls.
        entries = {new QLineEdit, combo, new QSpinBox, new QDateTimeEdit, new QListWidget, new QTableView, lookup};
        auto* group = new QGroupBox(QStringLiteral("Group"));
        auto* inGroup = new QLabel(QStringLiteral("in a group"), group);
        // Multi-line text editors and the tree view sit among the controls that keep their font,
        // next to labels, buttons, the group box and a label inside that group.
        others = {new QLabel(QStringLiteral("label")), new QPushButton(QStringLiteral("button")),
                  new QCheckBox(QStringLiteral("check")), new QRadioButton(QStringLiteral("radio")),
                  group, inGroup, new QTextEdit, new QPlainTextEdit, new QTreeView};
        for (QWidget* w : entries) layout->addWidget(w);
        // The label in the group box is already its child, so it is not added to the layout a
        // second time.
        for (QWidget* w : others)
            if (w != inGroup) layout->addWidget(w);
        auto* childWindow = new QDialog(&form);  // another window, though the form's child
        // A line edit is normally an entry control, but this one lives in a separate top-level
        // dialog, so SetFonts on the form must leave it alone.
        others.push_back(new QLineEdit(childWindow));
    }
};

struct Look {
    QFont font;
    QColor text;
    bool operator==(const Look&) const = default;
};

Look lookOf(const QWidget* w)
{
    // Only the active Text colour is compared, because that is the colour the field font sets.
    return {w->font(), w->palette().color(QPalette::Active, QPalette::Text)};
}

TEST(SetFontsTest, TheFieldFontGoesToEntryControlsOnly)
{
    SampleForm sample;
    std::vector<Look> before;
    // The looks are recorded before any call to SetFonts, so each later comparison is made against
    // the control's starting state.
    for (QWidget* w : sample.others) before.push_back(lookOf(w));
    const std::vector<Look> entriesBefore = [&] {
        std::vector<Look> looks;
        for (QWidget* w : sample.entries) looks.push_back(lookOf(w));
        return looks;
    }();

    // With no font given, SetFonts must leave even the entry controls as they were.
    SetFonts(&sample.form, std::nullopt);
    for (std::size_t i = 0; i < sample.entries.size(); ++i) EXPECT_EQ(lookOf(sample.entries[i]), entriesBefore[i]);

    const TFont field = makeFont(QStringLiteral("DejaVu Serif"), 0x0000FF, 0, 17, true, true);
    SetFonts(&sample.form, field);
    for (QWidget* w : sample.entries) {
        SCOPED_TRACE(w->metaObject()->className());
        EXPECT_EQ(w->font().family(), QStringLiteral("DejaVu Serif"));
        EXPECT_EQ(w->font().pointSize(), 17);
        EXPECT_TRUE(w->font().bold());
        EXPECT_TRUE(w->font().italic());
        // The stored colour 0x0000FF comes out as red, following the byte order that the colour
        // test shows.
        EXPECT_EQ(w->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::red));
    }
    for (std::size_t i = 0; i < sample.others.size(); ++i) {
        SCOPED_TRACE(sample.others[i]->metaObject()->className());
        EXPECT_EQ(lookOf(sample.others[i]), before[i]);
    }

    // A system colour takes the desktop's colour again, not the parent's.
    sample.form.setPalette([] {
        QPalette p;
        p.setColor(QPalette::Text, Qt::green);
        return p;
    }());
    // The font is not bold, so the check on bold below confirms that this call took effect even
    // though the colour is a system one.
    SetFonts(&sample.form, makeFont(QStringLiteral("DejaVu Serif"), clWindowText, 0, 9, false, false));
    const QWidget* edit = sample.entries.front();
    // The expected colour is the application palette for the control's own class, not the green
    // that the form's palette would pass down.
    EXPECT_EQ(edit->palette().color(QPalette::Active, QPalette::Text),
              QApplication::palette(edit).color(QPalette::Active, QPalette::Text));
    EXPECT_FALSE(edit->font().bold());
}

class DialogFontTest : public DataModulesTest {
protected:
    void SetUp() override
    {
        DataModulesTest::SetUp();
        // The database is created before each test, so LoadSettings has files to read.
        createDatabase();
    }
};

TEST_F(DialogFontTest, FontSettingsWithoutTextFollowTheDialogFont)
{
    const TFont caption = makeFont(QStringLiteral("Arial"), 255, 0, 10, true, false);
    // Only the caption font is written to the settings file, so the field and printer fonts have
    // no stored text and take their defaults.
    m_folder.write(QStringLiteral("QVNE.ini"),
                   "[Quorvane]\nCF=" + TSettingsForm::FontToString(caption).toUtf8() + "\n");
    ASSERT_TRUE(SettingsForm->LoadSettings());
    // A font without stored text starts out as the design font.
    EXPECT_EQ(SettingsForm->FieldFont, DesignFont());

    // The settings dialog takes the caption font as its own.
    SettingsForm->SetDialogFont(*SettingsForm->CaptionFont);
    // A font that came from no stored text follows the dialog font, so both fonts become the
    // caption font.
    EXPECT_EQ(SettingsForm->FieldFont, caption);
    EXPECT_EQ(SettingsForm->PrinterFont, caption);
    EXPECT_EQ(SettingsForm->font().pointSize(), 10);
    EXPECT_TRUE(SettingsForm->font().bold());

    // A font of its own ends the link; a stored one never had it.
    const TFont courier = makeFont(QStringLiteral("Courier New"), 0, 2, 12, false, false);
    // Giving the printer font a value of its own cuts its link to the dialog font, while the field
    // font keeps following.
    SettingsForm->PrinterFont = courier;
    SettingsForm->SetDialogFont(DesignFont());
    EXPECT_EQ(SettingsForm->FieldFont, DesignFont());
    EXPECT_EQ(SettingsForm->PrinterFont, courier);
    // The caption font was loaded from the file, so the dialog font never carried it along.
    EXPECT_EQ(SettingsForm->CaptionFont, caption);

    SettingsForm->SetDialogFont(caption);
    ASSERT_TRUE(SettingsForm->LoadSettings());
    // On a load, a font without stored text defaults to whatever the dialog font is at that
    // moment, here the caption font set just before.
    EXPECT_EQ(SettingsForm->PrinterFont, caption) << "the default of a load is the dialog's font of the moment";
}

}  // namespace
