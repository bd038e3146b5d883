#pragma once

// The Hours Worked report's pages drawn straight with QPainter, without the report
// layer: the same page breaks, texts, places, fonts and shading as the report prints
// for the bench's selection (location, department, employee and day groups, every
// group header repeated on a new page, lines shaded in turn, the heading lines and
// the legend on every page). The baseline the report run is measured against.

#include <QColor>
#include <QDateTime>
#include <QString>

#include "platform/engine/result_store.h"

class QPagedPaintDevice;

namespace bench {

// The texts of the page heading as the selection and the settings give them.
struct RawHeading {
    QDateTime runStart;
    QString organization;
    QString groupCaption;  // "GROUP: ..."
    QString reportName;
    QString user;  // "USER: ..."
    QString dateCaption;
    QString legend;
    QString rounding;                                       // "ROUNDING: ..."
    QString printerFamily = QStringLiteral("Courier New");  // of the value texts
    QColor printerColour = Qt::black;
    bool memos = true;
};

// Draws every page onto the device; returns the number of pages.
int drawHoursWorkedRaw(const engine::ResultStore& rows, QPagedPaintDevice& device,
                       const RawHeading& heading);

}  // namespace bench
