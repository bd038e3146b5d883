#include "reports/TransactionArchiveUnit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPalette>

#include "data/DMUnit.h"
#include "data/SettingsUnit.h"
#include "data/TrxDMUnit.h"
#include "data/TrxHistDMUnit.h"
#include "platform/engine/day_count.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/statement.h"
#include "platform/ui/help_router.h"
#include "reports/FormLook.h"
#include "reports/PrintSelUnit.h"
#include "ui_PrintSelUnit.h"
#include "ui_TransactionArchiveUnit.h"

TTransactionArchiveForm* TransactionArchiveForm = nullptr;

namespace {

constexpr int kHelpContext = 16370;
// A batch that waits for another workstation's write longer than the busy timeout
// tries again this many times before the wait counts as a failure.
constexpr int kLockAttempts = 4;

const QString kExplanation = QStringLiteral(
    "This process transfers the current period transactions to the history file.  It should be used "
    "after all reports have been run for the pay period to transition to the next pay period.  After "
    "this process is run, these records are available from the history database only.");
const QString kClickOK =
    QStringLiteral("Click OK to complete archive process or click Cancel to abandon the process.");

// The fields copied from a transaction to its history row; the history's own
// "Tiebreaker" numbers it, and it has no open flag.
const char* const kCopiedFields[] = {
    "Employee ID",         "In Time",           "In TimeZone",       "Out Time",
    "Out TimeZone",        "Pay Period",        "Elapsed",           "Overtime",
    "Location",            "Work Class",        "Department",        "In Time Override",
    "Out Time Override",   "Department Override", "Location Override", "Work Class Override",
    "Record Edited",       "Memo",              "Long Memo",         "Workstation ID",
    "User ID",             "Date Updated",      "Source",            "Units Completed",
};

// The copied fields as the statement that re-reads a selected row lists them.
QString CopiedColumns() {
    QStringList columns;
    for (const char* name : kCopiedFields) columns << QStringLiteral("T.\"%1\"").arg(QLatin1String(name));
    return columns.join(QStringLiteral(", "));
}

const QString kKeyColumns = QStringLiteral("T.\"Employee ID\", T.\"In Time\", T.\"Tiebreaker\"");
const QString kMatchKey = QStringLiteral(
    " AND T.\"Employee ID\" = :KeyEmployeeID AND T.\"In Time\" = :KeyInTime AND T.\"Tiebreaker\" = :KeyTiebreaker");

}  // namespace

TTransactionArchiveForm::TTransactionArchiveForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TTransactionArchiveForm>()) {
    ui->setupUi(this);
    ui->wwDBRichEdit1->setPlainText(kExplanation + QLatin1Char('\n') + kClickOK);
    QPalette gauge = ui->ProgressBar->palette();
    gauge.setColor(QPalette::Highlight, QColor(0x00, 0x00, 0x80));  // navy
    gauge.setColor(QPalette::Base, QColor(0xA6, 0xCA, 0xF0));       // sky blue
    ui->ProgressBar->setPalette(gauge);
    connect(ui->OKButton, &QPushButton::clicked, this, &TTransactionArchiveForm::OKButtonClick);
    connect(ui->CancelButton, &QPushButton::clicked, this, &TTransactionArchiveForm::reject);
    connect(ui->HelpButton, &QPushButton::clicked, this, &TTransactionArchiveForm::HelpButtonClick);
}

TTransactionArchiveForm::~TTransactionArchiveForm() {
    if (TransactionArchiveForm == this) TransactionArchiveForm = nullptr;
}

bool TTransactionArchiveForm::event(QEvent* event) {
    if (ShowStatusTip(event, ui->StatusBar1)) return true;
    if (event->type() == QEvent::WindowActivate && isVisible()) FormActivate();
    return QDialog::event(event);
}

void TTransactionArchiveForm::FormActivate() {
    ApplyHints(this, SettingsForm->ShowHints);
}

void TTransactionArchiveForm::reject() {
    // Cancel, Esc and the close box wait for the open batch: it is neither abandoned
    // nor left half done.
    if (!m_running) QDialog::reject();
}

void TTransactionArchiveForm::closeEvent(QCloseEvent* event) {
    if (m_running)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TTransactionArchiveForm::HelpButtonClick() {
    ui::showHelpContext(kHelpContext, this);
}

void TTransactionArchiveForm::SetStage(const QString& stage, int percent) {
    ui->ProcessType->setText(stage);
    ui->ProgressBar->setValue(percent);
}

// ---------------------------------------------------------------------------
// OK

void TTransactionArchiveForm::OKButtonClick() {
    if (m_running) return;
    m_running = true;
    struct Done {
        bool& running;
        ~Done() { running = false; }
    } done{m_running};
    SetStage(QStringLiteral("Query Progress"), 0);
    BuildSelection();
    ui->ProcessType->setText(QStringLiteral("Archive Progress"));
    if (m_keys.isEmpty())
        DM->ShowSystemMessage(QStringLiteral("No records selected to be archived."));
    else
        ArchiveSelected();
    if (SettingsForm->TrxLogging) PurgeTrxLog();
    DM->ShowSystemMessage(QStringLiteral("Archiving process complete."));
    m_running = false;
    accept();
}

bool TTransactionArchiveForm::ReadSelection(TSelectionCriteria& criteria) const {
    if (!PrintSelForm || PrintSelForm->Controls()->History->isChecked()) return false;
    criteria = PrintSelForm->SelectionCriteria();
    return true;
}

void TTransactionArchiveForm::BuildSelection() {
    m_where.clear();
    m_params.clear();
    m_keys.clear();
    TSelectionCriteria criteria;
    if (!ReadSelection(criteria)) return;
    m_cutoff = criteria.Cutoff;
    // The archive moves what the report before it could print: rows that ended by
    // the cutoff, closed ones only.
    AddSelectionCriteria(m_where, m_params, criteria, TCutoffColumn::OutTime, TOpenClosed::Closed);
    const QStringList sql = QStringList{QStringLiteral("SELECT %1 FROM \"TRX\" T").arg(kKeyColumns),
                                        QStringLiteral("WHERE")} +
                            m_where;
    engine::readEach(DM->DB, sql.join(QLatin1Char('\n')), m_params, [this](const engine::ResultRow& row) {
        m_keys << TKey{row.text(0), row.value(1), row.value(2)};
        return true;
    });
}

// ---------------------------------------------------------------------------
// The batches

void TTransactionArchiveForm::ArchiveSelected() {
    if (DM->DB.inTransaction()) {
        DM->ShowSystemMessage(QStringLiteral("0022 - Database is already in a transaction; archive process cannot be "
                                             "performed now. Please try the operation again later."));
        return;
    }
    m_rowSql = (QStringList{QStringLiteral("SELECT %1 FROM \"TRX\" T").arg(CopiedColumns()), QStringLiteral("WHERE")} +
                m_where + QStringList{kMatchKey})
                   .join(QLatin1Char('\n'));
    try {
        // The tables stay attached for the whole run, and the history's fields are
        // found once, not for every row.
        const auto tables = DM->DB.acquireTablesOf(m_rowSql);
        engine::Table& history = TrxHistDM->TrxHist;
        m_historyFields.clear();
        for (const char* name : kCopiedFields) m_historyFields << &history.fieldByName(QString::fromLatin1(name));
        m_historyCutoff = &history.fieldByName(QStringLiteral("Archiving Cutoff"));
        m_cutoffDays = engine::toDays(m_cutoff);
        for (int first = 0; first < m_keys.size(); first += kBatchSize)
            ArchiveBatch(first, std::min<int>(kBatchSize, int(m_keys.size()) - first));
    } catch (const engine::EngineError& error) {
        ShowArchiveError(error.code(), error.message());
    } catch (const std::exception& error) {
        ShowArchiveError(0, QString::fromLocal8Bit(error.what()));
    }
}

void TTransactionArchiveForm::StartBatchTransaction() {
    for (int attempt = 1;; ++attempt) {
        try {
            DM->DB.startTransaction();
            return;
        } catch (const engine::EngineError& error) {
            if (error.code() != engine::RecordLocked || attempt == kLockAttempts) throw;
        }
    }
}

void TTransactionArchiveForm::ArchiveBatch(int first, int count) {
    StartBatchTransaction();
    for (int i = first; i < first + count; ++i) {
        ui->ProgressBar->setValue(int(qint64(i + 1) * 100 / m_keys.size()));
        QApplication::processEvents();
        if (BeforeArchiveRow) BeforeArchiveRow(i + 1);
        const TKey& key = m_keys.at(i);
        QVariantMap params = m_params;
        params.insert(QStringLiteral("KeyEmployeeID"), key.EmployeeID);
        params.insert(QStringLiteral("KeyInTime"), key.InTime);
        params.insert(QStringLiteral("KeyTiebreaker"), key.Tiebreaker);
        // None when another workstation changed it out of the selection or deleted it
        // since OK. The values are copied as stored.
        QVariantList values;
        {
            engine::Statement::Run read(DM->DB.prepare(m_rowSql));
            read.bindNamed(params);
            if (!read.step()) continue;
            for (int column = 0; column < read.columnCount(); ++column) values << read.value(column);
        }
        ArchiveRecord(values);
        const int deleted = DM->DB.execute(
            QStringLiteral("DELETE FROM \"TRX\" WHERE \"Employee ID\" = :EmployeeID AND \"In Time\" = :InTime AND "
                           "\"Tiebreaker\" = :Tiebreaker"),
            {{QStringLiteral("EmployeeID"), key.EmployeeID},
             {QStringLiteral("InTime"), key.InTime},
             {QStringLiteral("Tiebreaker"), key.Tiebreaker}});
        if (deleted != 1)
            throw engine::EngineError(engine::RecordChanged,
                                      QStringLiteral("The archived transaction could not be removed from \"Trx\""));
    }
    if (BeforeCommit) BeforeCommit();
    DM->DB.commit();
}

void TTransactionArchiveForm::ArchiveRecord(const QVariantList& values) {
    engine::Table& history = TrxHistDM->TrxHist;
    history.append();
    for (int i = 0; i < m_historyFields.size(); ++i) m_historyFields.at(i)->setValue(values.at(i));
    m_historyCutoff->setValue(m_cutoffDays);
    history.post();
}

void TTransactionArchiveForm::ShowArchiveError(int code, const QString& text) {
    // A history row whose post failed is dropped with its batch, never posted later.
    if (TrxHistDM->TrxHist.isEditing()) TrxHistDM->TrxHist.cancel();
    try {
        if (DM->DB.inTransaction()) DM->DB.rollback();
    } catch (const std::exception&) {
        // The connection ends the transaction itself when the rollback cannot run.
    }
    DM->ShowSystemMessage(QStringLiteral("0023 - Error during archiving process; some transactions not archived. "
                                         "Database Error Code #%1, %2")
                              .arg(static_cast<unsigned>(code))
                              .arg(text));
}

// ---------------------------------------------------------------------------
// The log purge

void TTransactionArchiveForm::PurgeTrxLog() {
    SetStage(QStringLiteral("Trx Log Purge Progress"), 0);
    // A negative count (a hand-edited file) keeps everything too: now minus negative
    // days lies in the future and would empty the log.
    const int days = SettingsForm->DaysLogHistory;
    if (days <= 0) return;
    // A purge that fails (another workstation writing past the wait limit, a full
    // disk) is reported as the archive's own failures are; the rows archived before
    // it stay archived, and the run ends as usual.
    try {
        if (BeforePurge) BeforePurge();
        DM->DB.execute(QStringLiteral("DELETE FROM \"TrxLog\" WHERE \"Time\" <= :PurgeTime"),
                       {{QStringLiteral("PurgeTime"), WorkstationNow() - days}});
    } catch (const engine::EngineError& error) {
        ShowArchiveError(error.code(), error.message());
        return;
    } catch (const std::exception& error) {
        ShowArchiveError(0, QString::fromLocal8Bit(error.what()));
        return;
    }
    ui->ProgressBar->setValue(100);
}
