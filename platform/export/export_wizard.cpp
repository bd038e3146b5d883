/*
 * Connects the generated form to export settings and runs the export on Finish. The constructor
 * fills the column list from the rows with every column ticked, wires the buttons and format
 * radios, then applies default options, no selected row and the Text format. setFormat, setOptions
 * and applySettings write to the widgets, settings() reads them back, and formatChanged keeps the
 * file extension and the enabled controls in step with the format. confirmFile and confirmColumns
 * run on leaving their pages and again before writing, and m_confirmedFile and m_confirmedName
 * remember what the user agreed to, so each question is asked once.
 */
#include "platform/export/export_wizard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>

#include "platform/export/export_error.h"
#include "platform/export/export_job.h"
#include "platform/export/export_definition.h"
#include "platform/ui/message_box.h"
#include "platform/ui/prompts.h"
#include "ui_export_wizard.h"

namespace exporter {

namespace {

const QString kCaption = QStringLiteral("Export");
const QString kDefinitionFilter = QStringLiteral("Export definitions (*.json);;All files (*)");
// The delimiter combo shows this word for a tab; setOptions and chosenOptions translate in both
// directions.
const QString kTab = QStringLiteral("Tab");

// Entry i stands for the RecordSeparatorCombo item at index i, since both directions convert
// through the combo's index.
const QStringList kRecordSeparators = {QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r")};

}  // namespace

ExportWizard::ExportWizard(const RowSource& rows, QWidget* parent)
    : QWizard(parent), m_ui(std::make_unique<Ui::ExportWizard>()), m_rows(rows)
{
    m_ui->setupUi(this);
    setOption(QWizard::HaveCustomButton1);
    setOption(QWizard::HaveCustomButton2);
    setButtonText(QWizard::CustomButton1, QStringLiteral("&Save Definition..."));
    setButtonText(QWizard::CustomButton2, QStringLiteral("L&oad Definition..."));
    connect(this, &QWizard::customButtonClicked, this, [this](int which) {
        if (which == QWizard::CustomButton1) saveDefinition();
        if (which == QWizard::CustomButton2) loadDefinition();
    });

    for (int c = 0; c < rows.columnCount(); ++c) {
        auto* item = new QListWidgetItem(rows.column(c).name, m_ui->ColumnList);
        // Items are checkable so that settings() can read the ticks; starting Checked means every
        // column is exported unless the user unticks it.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    connect(m_ui->SelectAllButton, &QPushButton::clicked, this, [this] { setAllColumns(true); });
    connect(m_ui->ClearAllButton, &QPushButton::clicked, this, [this] { setAllColumns(false); });
    connect(m_ui->BrowseButton, &QPushButton::clicked, this, &ExportWizard::browse);
    // The handler acts only when a radio turns on, so a format switch calls formatChanged once
    // rather than also for the radio turning off. FixedRadio is connected both ways because the
    // delimiter combo depends on either state.
    for (QRadioButton* radio : {m_ui->DBaseRadio, m_ui->TextRadio, m_ui->ExcelRadio, m_ui->XmlRadio}) {
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            if (on) formatChanged();
        });
    }
    connect(m_ui->FixedRadio, &QRadioButton::toggled, this, &ExportWizard::formatChanged);
    m_ui->AccessRadio->setToolTip(m_ui->AccessNote->text());
    m_ui->FixedRadio->setToolTip(m_ui->FixedWidthNote->text());

    // setOptions with defaults clears selectedRowOnly, setSelectedRow(-1) disables the
    // selected-row radio, and setFormat runs last to set the enabled controls for Text.
    setOptions(ExportOptions{});
    setSelectedRow(-1);
    setFormat(ExportFormat::Text);
}

ExportWizard::~ExportWizard() = default;

void ExportWizard::setFormat(ExportFormat format)
{
    switch (format) {
    case ExportFormat::DBase: m_ui->DBaseRadio->setChecked(true); break;
    case ExportFormat::Excel: m_ui->ExcelRadio->setChecked(true); break;
    case ExportFormat::Xml: m_ui->XmlRadio->setChecked(true); break;
    // Access cannot be written, so it is shown as Text; chosenFormat therefore never returns
    // Access.
    case ExportFormat::Text:
    case ExportFormat::Access: m_ui->TextRadio->setChecked(true); break;
    }
    // This is called directly because setChecked on a radio that is already checked emits no
    // toggled signal.
    formatChanged();
}

ExportFormat ExportWizard::chosenFormat() const
{
    if (m_ui->DBaseRadio->isChecked()) return ExportFormat::DBase;
    if (m_ui->ExcelRadio->isChecked()) return ExportFormat::Excel;
    if (m_ui->XmlRadio->isChecked()) return ExportFormat::Xml;
    return ExportFormat::Text;
}

void ExportWizard::formatChanged()
{
    const ExportFormat format = chosenFormat();
    // The extension is rewritten on every format change, for example "out.txt" becomes "out.xlsx"
    // on choosing Excel.
    m_ui->FileEdit->setText(withFormatExtension(m_ui->FileEdit->text(), format));
    const bool text = format == ExportFormat::Text;
    m_ui->RecordSeparatorCombo->setEnabled(text);
    m_ui->DelimitedRadio->setEnabled(text);
    m_ui->FixedRadio->setEnabled(text);
    // The delimiter applies only to delimited text; fixed width uses none.
    m_ui->DelimiterCombo->setEnabled(text && !m_ui->FixedRadio->isChecked());
    m_ui->FixedWidthNote->setVisible(text && m_ui->FixedRadio->isChecked());
    m_ui->CharacterSetCombo->setEnabled(text);
    // Only Text and Excel write a title row.
    m_ui->TitleRowCheck->setEnabled(text || format == ExportFormat::Excel);
    m_ui->DBaseGroup->setEnabled(format == ExportFormat::DBase);
}

void ExportWizard::setFileName(const QString& fileName)
{
    m_ui->FileEdit->setText(withFormatExtension(fileName, chosenFormat()));
}

void ExportWizard::setOptions(const ExportOptions& o)
{
    // indexOf gives -1 for a separator not in the list, and max turns that into index 0, CRLF.
    m_ui->RecordSeparatorCombo->setCurrentIndex(std::max(0, int(kRecordSeparators.indexOf(o.recordSeparator))));
    m_ui->FixedRadio->setChecked(o.fixedWidth);
    m_ui->DelimitedRadio->setChecked(!o.fixedWidth);
    m_ui->DelimiterCombo->setCurrentText(o.delimiter == QLatin1String("\t") ? kTab : o.delimiter);
    m_ui->TitleRowCheck->setChecked(o.titleRow);
    m_ui->CharacterSetCombo->setCurrentIndex(o.characterSet == CharacterSet::Utf8 ? 1 : 0);
    m_ui->DateSeparatorEdit->setText(o.dateSeparator);
    m_ui->FourDigitYearsCheck->setChecked(o.fourDigitYears);
    m_ui->LeadingZerosCheck->setChecked(o.leadingZeros);
    m_ui->TimeSeparatorEdit->setText(o.timeSeparator);
    m_ui->ThousandsSeparatorEdit->setText(o.thousandsSeparator);
    m_ui->DecimalSeparatorEdit->setText(o.decimalSeparator);
    m_ui->CurrencyEdit->setText(o.currencyString);
    m_ui->TrueTextEdit->setText(o.trueText);
    m_ui->FalseTextEdit->setText(o.falseText);
    m_ui->BlankForZeroCheck->setChecked(o.blankForZero);
    m_ui->DBaseDateTimeCombo->setCurrentIndex(o.dbaseDateTime == DBaseDateTime::DayCount ? 1 : 0);
    // "Selected row only" is kept only when setSelectedRow has already enabled the radio;
    // otherwise all rows are chosen.
    m_ui->SelectedRowRadio->setChecked(o.selectedRowOnly && m_ui->SelectedRowRadio->isEnabled());
    m_ui->AllRowsRadio->setChecked(!m_ui->SelectedRowRadio->isChecked());
    formatChanged();
}

ExportOptions ExportWizard::chosenOptions() const
{
    ExportOptions o;
    // An index of -1 or one past the list falls back to the default CRLF.
    o.recordSeparator = kRecordSeparators.value(m_ui->RecordSeparatorCombo->currentIndex(), o.recordSeparator);
    o.fixedWidth = m_ui->FixedRadio->isChecked();
    const QString delimiter = m_ui->DelimiterCombo->currentText();
    o.delimiter = delimiter == kTab ? QStringLiteral("\t") : delimiter;
    o.titleRow = m_ui->TitleRowCheck->isChecked();
    o.characterSet = m_ui->CharacterSetCombo->currentIndex() == 1 ? CharacterSet::Utf8 : CharacterSet::Windows1252;
    o.dateSeparator = m_ui->DateSeparatorEdit->text();
    o.fourDigitYears = m_ui->FourDigitYearsCheck->isChecked();
    o.leadingZeros = m_ui->LeadingZerosCheck->isChecked();
    o.timeSeparator = m_ui->TimeSeparatorEdit->text();
    o.thousandsSeparator = m_ui->ThousandsSeparatorEdit->text();
    o.decimalSeparator = m_ui->DecimalSeparatorEdit->text();
    o.currencyString = m_ui->CurrencyEdit->text();
    o.trueText = m_ui->TrueTextEdit->text();
    o.falseText = m_ui->FalseTextEdit->text();
    o.blankForZero = m_ui->BlankForZeroCheck->isChecked();
    o.dbaseDateTime = m_ui->DBaseDateTimeCombo->currentIndex() == 1 ? DBaseDateTime::DayCount : DBaseDateTime::Text;
    o.selectedRowOnly = m_ui->SelectedRowRadio->isChecked();
    return o;
}

void ExportWizard::setSelectedRow(qint64 row)
{
    // A row outside m_rows becomes -1, which offers no selected row.
    m_selectedRow = row >= 0 && row < m_rows.rowCount() ? row : -1;
    m_ui->SelectedRowRadio->setEnabled(m_selectedRow >= 0);
    // With a valid row, the user's current choice between all rows and the selected row is left as
    // it is.
    if (m_selectedRow < 0) m_ui->AllRowsRadio->setChecked(true);
}

ExportSettings ExportWizard::settings() const
{
    ExportSettings s;
    s.format = chosenFormat();
    // The name is trimmed as in confirmFile, so the name that was confirmed is the one written.
    s.fileName = m_ui->FileEdit->text().trimmed();
    for (int i = 0; i < m_ui->ColumnList->count(); ++i) {
        const QListWidgetItem* item = m_ui->ColumnList->item(i);
        // Columns come out in list order, which is the source's order. A loaded definition
        // therefore ticks its columns but does not keep its own order.
        if (item->checkState() == Qt::Checked) s.columns << item->text();
    }
    s.options = chosenOptions();
    return s;
}

void ExportWizard::applySettings(const ExportSettings& s)
{
    // The format is set first; setOptions then ends with formatChanged, which settles the enabled
    // controls after the options are in place.
    setFormat(s.format);
    for (int i = 0; i < m_ui->ColumnList->count(); ++i) {
        QListWidgetItem* item = m_ui->ColumnList->item(i);
        // Names the list lacks are ignored, and list columns the settings don't name are unticked.
        item->setCheckState(s.columns.contains(item->text()) ? Qt::Checked : Qt::Unchecked);
    }
    setOptions(s.options);
}

void ExportWizard::setAllColumns(bool ticked)
{
    for (int i = 0; i < m_ui->ColumnList->count(); ++i) {
        m_ui->ColumnList->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
}

void ExportWizard::browse()
{
    const ExportFormat format = chosenFormat();
    // For Excel this gives "Excel files (*.xlsx);;All files (*)".
    const QString filter = QStringLiteral("%1 files (*%2);;All files (*)").arg(formatName(format), formatExtension(format));
    if (const auto chosen = ui::pickSaveFile(QStringLiteral("Export To"), m_ui->FileEdit->text(), filter, this)) {
        // The picked name is given the format's extension, so "out.csv" picked for Text becomes
        // "out.csv.txt".
        m_ui->FileEdit->setText(withFormatExtension(*chosen, format));
    }
}

void ExportWizard::showError(const QString& message)
{
    ui::showMessageBox(message, kCaption, ui::MB_OK | ui::MB_ICONSTOP, this);
}

// The checks run in order: empty name, missing folder, name of a folder, extension mismatch, then
// replacing an existing file. A relative name resolves against the current directory.
bool ExportWizard::confirmFile()
{
    const QString fileName = m_ui->FileEdit->text().trimmed();
    if (fileName.isEmpty()) {
        showError(QStringLiteral("Choose the file to write."));
        return false;
    }
    const QFileInfo info(fileName);
    if (!info.absoluteDir().exists()) {
        showError(QStringLiteral("The folder \"%1\" does not exist.").arg(info.absolutePath()));
        return false;
    }
    if (info.isDir()) {
        showError(QStringLiteral("\"%1\" is a folder. Choose a file name.").arg(fileName));
        return false;
    }
    if (!confirmExtension(info)) return false;
    // The agreement is remembered by absolute path, so leaving the page and then pressing Finish
    // does not ask again, while a different existing file does.
    if (!info.exists() || m_confirmedFile == info.absoluteFilePath()) return true;
    const int answer = ui::showMessageBox(QStringLiteral("The file \"%1\" exists. Replace it?").arg(fileName),
                                          kCaption, ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2, this);
    // MB_DEFBUTTON2 makes No the default, so pressing Enter keeps the existing file.
    if (answer != ui::IDYES) return false;
    m_confirmedFile = info.absoluteFilePath();
    return true;
}

bool ExportWizard::confirmExtension(const QFileInfo& info)
{
    const ExportFormat format = chosenFormat();
    const QString extension = formatExtension(format);
    const QString suffix = info.suffix();
    // A name with no suffix, or whose last suffix matches in any case (such as "REPORT.TXT" for
    // Text), passes without asking.
    if (suffix.isEmpty() || extension.compare(QLatin1Char('.') + suffix, Qt::CaseInsensitive) == 0) return true;
    // The key joins path and extension, so an acceptance holds only for this name with this
    // format; changing either asks again.
    const QString name = info.absoluteFilePath() + QLatin1Char('\n') + extension;
    if (m_confirmedName == name) return true;
    const int answer = ui::showMessageBox(
        QStringLiteral("\"%1\" does not end in \"%2\", the extension of %3 files. Write it under this name?")
            .arg(info.fileName(), extension, formatName(format)),
        kCaption, ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2, this);
    if (answer != ui::IDYES) return false;
    m_confirmedName = name;
    return true;
}

bool ExportWizard::confirmColumns()
{
    if (!settings().columns.isEmpty()) return true;
    showError(QStringLiteral("Choose at least one column to export."));
    return false;
}

bool ExportWizard::validateCurrentPage()
{
    // Other pages use QWizard's own validation.
    switch (currentId()) {
    case FilePageId: return confirmFile();
    case ColumnsPageId: return confirmColumns();
    default: return QWizard::validateCurrentPage();
    }
}

void ExportWizard::saveDefinition()
{
    const auto path = ui::pickSaveFile(QStringLiteral("Save Export Definition"), QString(), kDefinitionFilter, this);
    if (!path) return;
    try {
        saveExportDefinition(*path, settings());
    } catch (const ExportError& e) {
        showError(e.message());
    }
}

void ExportWizard::loadDefinition()
{
    const auto path = ui::pickOpenFile(QStringLiteral("Load Export Definition"), QString(), kDefinitionFilter, this);
    if (!path) return;
    try {
        // Settings are applied only after the load succeeded, so a failed load leaves the wizard
        // as it was.
        applySettings(loadExportDefinition(*path));
    } catch (const ExportError& e) {
        showError(e.message());
    }
}

bool ExportWizard::write()
{
    // The file may have appeared since its page was left.
    if (!confirmFile() || !confirmColumns()) return false;
    // The range 0 to 1000 shows progress in thousandths of the rows.
    QProgressDialog progress(QStringLiteral("Writing %1...").arg(m_ui->FileEdit->text()), QStringLiteral("Cancel"),
                             0, 1000, this);
    progress.setWindowTitle(kCaption);
    progress.setWindowModality(Qt::WindowModal);
    // The dialog shows at once, and with auto-close and auto-reset off, reaching 1000 does not
    // hide or reset it before runExport returns; it is closed explicitly below.
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    const auto onProgress = [&progress](qint64 done, qint64 total) {
        // A total of 0 shows as complete and avoids dividing by zero; 512 done of 2048 shows 250.
        progress.setValue(total > 0 ? int(done * 1000 / total) : 1000);
        // Processing events lets a Cancel click register during the export; returning false asks
        // the export to stop.
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    };
    const ExportResult result = runExport(m_rows, settings(), m_selectedRow, onProgress);
    progress.close();
    // A cancelled export shows nothing and returns false, like a failed one, so the wizard stays
    // open.
    if (result.outcome == ExportOutcome::Failed) showError(result.message);
    return result.outcome == ExportOutcome::Written;
}

void ExportWizard::accept()
{
    // The wizard closes as Accepted only after a written file; otherwise it stays open for another
    // try.
    if (write()) QWizard::accept();
}

}  // namespace exporter
