#include <gtest/gtest.h>

#include <QProcess>

#include "export_fixture.h"

namespace {

struct PeerRun {
    QStringList lines;
    QString stderrText;
};

PeerRun runPeer(const QString& format, const QString& folder, qint64 limit)
{
    QProcess peer;
    peer.start(QStringLiteral(EXPORT_PEER), {format, folder, QString::number(limit)});
    EXPECT_TRUE(peer.waitForFinished(60000));
    EXPECT_EQ(peer.exitCode(), 0);
    return {QString::fromUtf8(peer.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
            QString::fromUtf8(peer.readAllStandardError())};
}

class FileSizeLimitTest : public ::testing::TestWithParam<const char*> {};

// A disk that fills half-way through: a file-size limit in a process of its own
// (it holds for root too) makes the write fail after its first blocks.
TEST_P(FileSizeLimitTest, AWriteThatFailsHalfWayLeavesNoFileAndNoSuccess)
{
    const QString format = QString::fromLatin1(GetParam());
    qctest::TempDataFolder folder;

    const PeerRun failed = runPeer(format, folder.path(), 16 * 1024);
    ASSERT_EQ(failed.lines.size(), 2) << failed.lines.join(QLatin1Char('|')).toStdString()
                                      << failed.stderrText.toStdString();
    EXPECT_TRUE(failed.lines[0].startsWith(QStringLiteral("message: The file could not be written: ")))
        << failed.lines[0].toStdString();
    EXPECT_EQ(failed.lines[1], QStringLiteral("open"));
    EXPECT_TRUE(exporttest::everyFile(folder.path()).isEmpty()) << exporttest::everyFile(folder.path()).join(' ').toStdString();

    // The same export without the limit is written: the failure above was the limit's.
    const PeerRun written = runPeer(format, folder.path(), 0);
    EXPECT_EQ(written.lines, QStringList{QStringLiteral("accepted")}) << written.stderrText.toStdString();
    EXPECT_EQ(exporttest::everyFile(folder.path()).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Formats, FileSizeLimitTest, ::testing::Values("dbase", "text", "excel", "xml"));

}  // namespace
