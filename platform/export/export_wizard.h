#pragma once

#include <QWizard>
#include <memory>

#include "platform/export/export_options.h"
#include "platform/export/row_source.h"

class QFileInfo;

namespace Ui {
class ExportWizard;
}

namespace exporter {

// The export wizard: format, file, columns and options, then Finish writes the
// rows with a progress display that can cancel. A failed or cancelled write
// leaves no file and keeps the wizard open; exec() answers Accepted only when the
// file was written. Every question goes through ui::showMessageBox and the
// pickers, so a responder can answer them.
class ExportWizard : public QWizard {
    Q_OBJECT
public:
    explicit ExportWizard(const RowSource& rows, QWidget* parent = nullptr);
    ~ExportWizard() override;

    // The caller's proposals; the file's extension follows the format.
    void setFormat(ExportFormat format);
    void setFileName(const QString& fileName);
    void setOptions(const ExportOptions& options);
    // The row that "the selected row only" writes; -1 (the default) offers none.
    // Give it before setOptions(), which can choose it only when there is one.
    void setSelectedRow(qint64 row);

    // The choices as they stand.
    ExportSettings settings() const;
    // Shows format, columns and options (not the file) as given; columns the
    // rows do not have are ignored.
    void applySettings(const ExportSettings& settings);

    void saveDefinition();
    void loadDefinition();

    void accept() override;
    bool validateCurrentPage() override;

    enum Page { FormatPageId, FilePageId, ColumnsPageId, OptionsPageId };

private:
    ExportFormat chosenFormat() const;
    ExportOptions chosenOptions() const;
    void formatChanged();
    void browse();
    void setAllColumns(bool ticked);
    bool confirmFile();
    // A name whose extension is not the format's: written under it only when the user
    // says so (a workbook named ".txt" opens as garbage in a text editor).
    bool confirmExtension(const QFileInfo& info);
    bool confirmColumns();
    bool write();
    void showError(const QString& message);

    std::unique_ptr<Ui::ExportWizard> m_ui;
    const RowSource& m_rows;
    qint64 m_selectedRow = -1;
    QString m_confirmedFile;  // an existing file the user agreed to replace
    QString m_confirmedName;  // a name and format whose mismatch the user accepted
};

}  // namespace exporter
