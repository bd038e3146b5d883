#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <vector>

namespace reporttest {

// Runs one of the poppler tools and returns what it printed.
inline QByteArray runTool(const QString& tool, const QStringList& arguments) {
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << tool.toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return process.readAllStandardOutput();
}

// The text of every page, laid out as printed.
inline QStringList pdfPages(const QString& pdf) {
    QString text = QString::fromUtf8(runTool(
        QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    QStringList pages = text.split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

// The lines of a page's text that are not blank, trimmed.
inline QStringList pageLines(const QString& page) {
    QStringList lines;
    for (const QString& line : page.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty()) lines << line.trimmed();
    return lines;
}

inline QString pdfInfo(const QString& pdf, const QString& key) {
    const QString info = QString::fromUtf8(runTool(QStringLiteral("pdfinfo"), {pdf}));
    const QRegularExpression re(QStringLiteral("^%1:\\s*(.*)$").arg(key),
                                QRegularExpression::MultilineOption);
    return re.match(info).captured(1).trimmed();
}

// One word as pdftotext -bbox places it, in points from the page's top-left.
struct Word {
    QString text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    int page = 0;
};

inline std::vector<Word> pdfWords(const QString& pdf) {
    const QString html = QString::fromUtf8(
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}));
    std::vector<Word> words;
    int page = 0;
    const QRegularExpression re(
        QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        words.push_back({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(),
                         m.captured(3).toDouble(), m.captured(4).toDouble(), page});
    }
    return words;
}

// Points of a Letter page, either way round, and the half-inch margin of the reports.
struct PageSize {
    double width, height;
};
inline constexpr PageSize kLetterPortrait{612, 792}, kLetterLandscape{792, 612};
inline constexpr double kMarginPoints = 36;

// Every word of a PDF inside the margins and clear of every other word on its page,
// a failure named for each that is not.
inline void expectWordsApartAndInside(const std::vector<Word>& words, const PageSize& page) {
    constexpr double slack = 0.5;
    const auto overlap = [](const Word& a, const Word& b) {
        return a.xMin < b.xMax - slack && b.xMin < a.xMax - slack && a.yMin < b.yMax - slack &&
               b.yMin < a.yMax - slack;
    };
    ASSERT_FALSE(words.empty());
    for (size_t i = 0; i < words.size(); ++i) {
        const Word& w = words[i];
        EXPECT_TRUE(w.xMin >= kMarginPoints - slack && w.xMax <= page.width - kMarginPoints + slack &&
                    w.yMin >= kMarginPoints - slack && w.yMax <= page.height - kMarginPoints + slack)
            << "page " << w.page << ": \"" << w.text.toStdString() << "\" at " << w.xMin << ","
            << w.yMin << "-" << w.xMax << "," << w.yMax << " passes the margin";
        for (size_t j = i + 1; j < words.size() && words[j].page == w.page; ++j) {
            if (overlap(w, words[j]))
                ADD_FAILURE() << "page " << w.page << ": \"" << w.text.toStdString() << "\" ("
                              << w.xMin << "-" << w.xMax << ") overlaps \""
                              << words[j].text.toStdString() << "\" (" << words[j].xMin << "-"
                              << words[j].xMax << ") at y " << w.yMin;
        }
    }
}

// A page rendered in grey at `dpi`.
inline QImage pdfPageImage(const QString& pdf, int page, int dpi, const QString& scratchPrefix) {
    runTool(
        QStringLiteral("pdftoppm"),
        {QStringLiteral("-gray"), QStringLiteral("-png"), QStringLiteral("-r"),
         QString::number(dpi), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
         QString::number(page), QStringLiteral("-singlefile"), pdf, scratchPrefix});
    return QImage(scratchPrefix + QStringLiteral(".png"));
}

}  // namespace reporttest
