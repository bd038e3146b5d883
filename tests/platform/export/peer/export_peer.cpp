// Runs one export through the wizard under a file-size limit and prints what the
// user would see: each message box ("message: ...") and whether the wizard
// finished ("accepted") or stayed open ("open").
//   export_peer <dbase|text|excel|xml> <folder> <limit in bytes, 0 for none>

#include <signal.h>
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <iostream>

#include "platform/export/export_wizard.h"
#include "platform/ui/message_box.h"
#include "platform/ui/responder.h"

namespace {

class PrintingResponder : public ui::Responder {
public:
    int messageBox(const QString& text, const QString&, unsigned) override
    {
        std::cout << "message: " << text.toStdString() << std::endl;
        return ui::IDOK;
    }
    std::optional<QString> textPrompt(const QString&, const QString&, ui::EchoMode, const QString&) override
    {
        return std::nullopt;
    }
    std::optional<QString> pickFolder(const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> pickOpenFile(const QString&, const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> pickSaveFile(const QString&, const QString&, const QString&) override { return std::nullopt; }
    bool pickPrinter(QPrinter&, const QString&) override { return false; }
};

exporter::ExportFormat formatNamed(const QString& name)
{
    if (name == QLatin1String("dbase")) return exporter::ExportFormat::DBase;
    if (name == QLatin1String("excel")) return exporter::ExportFormat::Excel;
    if (name == QLatin1String("xml")) return exporter::ExportFormat::Xml;
    return exporter::ExportFormat::Text;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const rlim_t limit = std::stoull(argv[3]);

    // Distinct texts, so that even the compressed sheet outgrows the limit.
    exporter::MemoryRowSource rows({{QStringLiteral("Memo"), exporter::ColumnType::Text, 200},
                                    {QStringLiteral("Number"), exporter::ColumnType::Float, 0}});
    for (int i = 0; i < 4000; ++i) {
        rows.appendRow({QStringLiteral("%1 ").arg(i).repeated(20).left(150), i * 1.25});
    }

    PrintingResponder responder;
    ui::setResponder(&responder);
    exporter::ExportWizard wizard(rows);
    wizard.setFormat(formatNamed(QString::fromLatin1(argv[1])));
    wizard.setFileName(QDir(folder).filePath(QStringLiteral("Export")));
    wizard.show();
    for (int page = 0; page < 3; ++page) wizard.next();

    if (limit > 0) {
        // Writing past the limit fails with EFBIG instead of ending the process.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit fileSize{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0) return 3;
    }
    wizard.accept();
    std::cout << (wizard.result() == QDialog::Accepted ? "accepted" : "open") << std::endl;
    return 0;
}
