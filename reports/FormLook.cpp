#include "reports/FormLook.h"

#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QWidget>

#include "data/Setfonts.h"
#include "data/SettingsUnit.h"

void ApplyHints(QWidget* form, bool show)
{
    QList<QWidget*> widgets = form->findChildren<QWidget*>();
    widgets.prepend(form);
    for (QWidget* widget : widgets) {
        const QVariant hint = widget->property("hint");
        if (!hint.isValid()) continue;
        const QString text = hint.toString();
        const QString shortPart = text.section('|', 0, 0);
        const QString longPart = text.contains('|') ? text.section('|', 1) : shortPart;
        widget->setToolTip(show ? shortPart : QString());
        widget->setStatusTip(show ? longPart : QString());
    }
    for (QTabWidget* tabs : form->findChildren<QTabWidget*>())
        for (int i = 0; i < tabs->count(); ++i) tabs->setTabToolTip(i, tabs->widget(i)->toolTip());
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
    return true;
}
