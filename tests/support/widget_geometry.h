#pragma once

#include <QScreen>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace qctest {

// The visible controls under `area` that are not wholly in sight: cut by the edge of
// a parent up to `area` (below the fold of a scroll box, past the edge of a tab or of
// the window), each as "Name [x,y w×h] outside Parent [w×h]".
inline QStringList controlsOutOfSight(const QWidget* area) {
    QStringList cut;
    for (const QWidget* control : area->findChildren<QWidget*>()) {
        if (!control->isVisible() || control->isWindow()) continue;
        for (const QWidget* parent = control->parentWidget(); parent;
             parent = parent->parentWidget()) {
            const QRect inParent(control->mapTo(parent, QPoint(0, 0)), control->size());
            if (!parent->rect().contains(inParent)) {
                cut << QStringLiteral("%1 [%2,%3 %4x%5] outside %6 [%7x%8]")
                           .arg(control->objectName(), QString::number(inParent.x()),
                                QString::number(inParent.y()), QString::number(inParent.width()),
                                QString::number(inParent.height()), parent->objectName(),
                                QString::number(parent->width()),
                                QString::number(parent->height()));
                break;
            }
            if (parent == area) break;
        }
    }
    return cut;
}

// The window, frame included, lies on its screen's free area.
inline bool onItsScreen(const QWidget* window) {
    return window->screen()->availableGeometry().contains(window->frameGeometry());
}

}  // namespace qctest
