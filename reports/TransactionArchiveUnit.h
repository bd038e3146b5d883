#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>

#include "platform/engine/field.h"
#include "platform/engine/one_pass_read.h"
#include "reports/ReportCriteria.h"

namespace Ui {
class TTransactionArchiveForm;
}

// "Transaction Archive Process": moves the closed transactions of the report
// selection, as its controls stand at OK, from "Trx" into "TrxHist" in committed
// batches, then purges old rows of the transaction log when logging is on.
//
// The keys of the selected rows are read once; each batch takes the write lock,
// reads its rows again by key (a row that another workstation changed out of the
// selection or deleted meanwhile is left alone), appends each to the history and
// deletes it from "Trx". A failure rolls back only the open batch.
class TTransactionArchiveForm : public QDialog {
    Q_OBJECT
public:
    explicit TTransactionArchiveForm(QWidget* parent = nullptr);
    ~TTransactionArchiveForm() override;

    // Rows moved in one database transaction.
    static constexpr int kBatchSize = 26;

    void OKButtonClick();
    void HelpButtonClick();
    void FormActivate();
    // Reads the keys of the selected rows, once.
    void BuildSelection();
    void ArchiveSelected();
    void PurgeTrxLog();

    // Test seam: called with the number (from 1) of each row before it is archived;
    // whatever it throws is what archiving that row threw.
    std::function<void(int)> BeforeArchiveRow;
    // Test seam: called before each commit of a batch (the final one included).
    std::function<void()> BeforeCommit;
    // Test seam: called before the log purge.
    std::function<void()> BeforePurge;

    Ui::TTransactionArchiveForm* Controls() const { return ui.get(); }

protected:
    // The report selection's values as its controls stand now; false when it reads
    // the history, whose rows are archived already.
    virtual bool ReadSelection(TSelectionCriteria& criteria) const;

    bool event(QEvent* event) override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct TKey {
        QString EmployeeID;
        QVariant InTime;
        QVariant Tiebreaker;
    };
    void ArchiveBatch(int first, int count);
    // Appends the history row of a selected row (its copied fields' values, in the
    // order of the copied fields) and posts it.
    void ArchiveRecord(const QVariantList& values);
    void StartBatchTransaction();
    void ShowArchiveError(int code, const QString& text);
    void SetStage(const QString& stage, int percent);

    std::unique_ptr<Ui::TTransactionArchiveForm> ui;
    QString m_rowSql;     // one selected row by its key
    QStringList m_where;  // the selection's conditions, after "WHERE"
    QVariantMap m_params;
    QDateTime m_cutoff;   // as picked
    QList<TKey> m_keys;
    QList<engine::Field*> m_historyFields;  // the copied fields of "TrxHist", in their order
    engine::Field* m_historyCutoff = nullptr;
    double m_cutoffDays = 0;  // m_cutoff as stored
    bool m_running = false;
};

extern TTransactionArchiveForm* TransactionArchiveForm;
