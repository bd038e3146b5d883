// Another workstation archiving on the same data folder: it runs the archive form's
// OK over every closed transaction of 2000 to 2099 and writes one line for each thing
// it did, flushed, so that a test can kill it at any moment or watch it work:
//
//   started            the tables are open; OK is pressed next
//   row <n>            the n-th selected row is about to be archived
//   commit             a batch is about to be committed
//   message <text>     a message the archive showed (answered with OK)
//   done               OK returned
//
// usage: trx_archive_peer FOLDER

#include <QApplication>
#include <QString>
#include <iostream>

#include "data/DMUnit.h"
#include "data/SettingsUnit.h"
#include "data/TrxDMUnit.h"
#include "data/TrxHistDMUnit.h"
#include "data/TrxLogDMUnit.h"
#include "platform/engine/engine_error.h"
#include "reports/TransactionArchiveUnit.h"
#include "support/default_answers.h"

namespace {

// Every message is written out and answered with OK; nothing else is ever asked.
class EchoResponder : public qctest::DefaultAnswers {
protected:
    void shown(const QString& text) override { std::cout << "message " << text.toStdString() << std::endl; }
};

class WideArchive : public TTransactionArchiveForm {
protected:
    bool ReadSelection(TSelectionCriteria& criteria) const override {
        criteria.Start = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
        criteria.Cutoff = QDateTime(QDate(2099, 12, 31), QTime(23, 59));
        criteria.PayPeriodCode = QStringLiteral("L");
        return true;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: trx_archive_peer FOLDER\n";
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    EchoResponder responder;
    ui::setResponder(&responder);
    TSettingsForm settings;
    SettingsForm = &settings;
    TTrxDM trx;
    TrxDM = &trx;
    TTrxHistDM trxHist;
    TrxHistDM = &trxHist;
    TTrxLogDM trxLog;
    TrxLogDM = &trxLog;
    TDM dm;
    DM = &dm;
    engine::Database& db = dm.DB;
    db.setDirectory(QString::fromLocal8Bit(argv[1]));
    db.addPassword(TSettingsForm::TablePassword().toUtf8());
    try {
        db.open();
        trx.OpenTables();
        trxHist.OpenTables();
    } catch (const engine::EngineError& e) {
        std::cerr << "trx_archive_peer: " << e.message().toStdString() << '\n';
        return 1;
    }
    WideArchive form;
    TransactionArchiveForm = &form;
    form.BeforeArchiveRow = [](int row) { std::cout << "row " << row << std::endl; };
    form.BeforeCommit = [] { std::cout << "commit" << std::endl; };
    std::cout << "started" << std::endl;
    form.OKButtonClick();
    std::cout << "done" << std::endl;
    trxHist.CloseTables();
    trx.CloseTables();
    db.close();
    return 0;
}
