#pragma once

#include <QString>
#include <QVariant>
#include <functional>

#include "platform/report/band.h"

namespace report {

// Rows with the same key, with a header band before them and a footer band after
// them. A group breaks when its key changes from one row to the next, and a
// break of an outer group ends the groups inside it.
class Group {
public:
    Group(const QString& name, int level, std::function<QVariant()> key)
        : header(name + QStringLiteral("Header")),
          footer(name + QStringLiteral("Footer")),
          m_name(name),
          m_level(level),
          m_key(std::move(key)) {}
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;

    const QString& name() const { return m_name; }
    int level() const { return m_level; }  // 0 is the outermost

    Band header;
    Band footer;

    // Overrides the break decision: given the key test's answer, returns whether
    // the group breaks on the current row (the first row always starts it).
    std::function<bool(bool keyChanged)> checkBroken;

    // The key of the current row and of the row before it.
    QVariant key() const { return m_key ? m_key() : QVariant(); }
    const QVariant& previousKey() const { return m_previousKey; }

private:
    friend class Report;
    friend class Pass;
    QString m_name;
    int m_level;
    std::function<QVariant()> m_key;
    QVariant m_previousKey;
};

}  // namespace report
