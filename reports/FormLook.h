#pragma once

class QWidget;
class QEvent;
class QStatusBar;

// What every list form takes from the settings when it is shown or activated: the
// caption font as its own, the field font for its entry controls, and its hints.
//
// Hints are kept on the controls as the dynamic property "hint", "short|long": with
// hints on, the short part is the tooltip and the long part the status tip (shown in
// the form's status bar); with hints off, neither. A tab page's hint is its tab's.
void ApplyFormLook(QWidget* form);
void ApplyHints(QWidget* form, bool show);

// Shows a status-tip event's text in the status bar; true when the event was one.
bool ShowStatusTip(QEvent* event, QStatusBar* statusBar);
