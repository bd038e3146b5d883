/*
 * Gives list forms their look from the settings: caption and field fonts, and hints split from
 * each control's "hint" property into tooltip and status tip. A tab bar has one status tip for all
 * its tabs, so an event filter on each tab bar sends the status tip of the page under the mouse. A
 * form's event handler passes status-tip events to ShowStatusTip to show them in its status bar.
 */
#include "reports/FormLook.h"

#include <QCoreApplication>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

#include "data/Setfonts.h"
#include "data/SettingsUnit.h"

namespace {

// A tab bar has one status tip for all its tabs; this gives the tab under the mouse
// its page's, so the long part of a tab's hint reaches the status bar like any other.
class TabHints : public QObject {
public:
    // Parented to the tab widget, so it is deleted with it; ApplyHints looks for this object name
    // so that each tab widget gets only one filter.
    explicit TabHints(QTabWidget* tabs) : QObject(tabs), m_tabs(tabs)
    {
        setObjectName(QStringLiteral("TabHints"));
        // Without mouse tracking, the bar gets move events only while a button is held.
        m_tabs->tabBar()->setMouseTracking(true);
        m_tabs->tabBar()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        QTabBar* bar = m_tabs->tabBar();
        if (watched != bar) return false;
        switch (event->type()) {
        case QEvent::MouseMove:
            Show(bar->tabAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
            break;
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
            Show(bar->tabAt(static_cast<QHoverEvent*>(event)->position().toPoint()));
            break;
        case QEvent::Leave:
        case QEvent::HoverLeave:
            Show(-1);
            break;
        default:
            break;
        }
        return false;
    }

private:
    void Show(int index)
    {
        QWidget* page = index >= 0 ? m_tabs->widget(index) : nullptr;
        const QString tip = page ? page->statusTip() : QString();
        // A tip is sent only when it changes, so moving within one tab does not resend it; leaving
        // the bar sends an empty tip, which clears the status bar.
        if (tip == m_shown) return;
        m_shown = tip;
        QStatusTipEvent event(tip);
        QCoreApplication::sendEvent(m_tabs->tabBar(), &event);
    }

    QTabWidget* m_tabs;
    QString m_shown;
};

}  // namespace

void ApplyHints(QWidget* form, bool show)
{
    QList<QWidget*> widgets = form->findChildren<QWidget*>();
    widgets.prepend(form);
    for (QWidget* widget : widgets) {
        const QVariant hint = widget->property("hint");
        if (!hint.isValid()) continue;
        const QString text = hint.toString();
        // Example: "Save|Saves the entry" gives the tooltip "Save" and the status tip "Saves the
        // entry"; with no '|', "Save" serves as both. Any later '|' stays in the long part.
        const QString shortPart = text.section('|', 0, 0);
        const QString longPart = text.contains('|') ? text.section('|', 1) : shortPart;
        widget->setToolTip(show ? shortPart : QString());
        widget->setStatusTip(show ? longPart : QString());
    }
    for (QTabWidget* tabs : form->findChildren<QTabWidget*>()) {
        for (int i = 0; i < tabs->count(); ++i) tabs->setTabToolTip(i, tabs->widget(i)->toolTip());
        if (!tabs->findChild<QObject*>(QStringLiteral("TabHints"), Qt::FindDirectChildrenOnly)) new TabHints(tabs);
    }
}

void ApplyFormLook(QWidget* form)
{
    if (!SettingsForm) return;
    if (SettingsForm->CaptionFont) ApplyFont(form, *SettingsForm->CaptionFont);
    SetFonts(form, SettingsForm->FieldFont);
    ApplyHints(form, SettingsForm->ShowHints);
}

bool ShowStatusTip(QEvent* event, QStatusBar* statusBar)
{
    if (event->type() != QEvent::StatusTip) return false;
    if (statusBar) statusBar->showMessage(static_cast<QStatusTipEvent*>(event)->tip());
    // True even with no status bar, so the caller treats the event as handled either way.
    return true;
}
