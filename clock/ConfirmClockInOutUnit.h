#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <vector>

namespace Ui {
class TConfirmClockInOutForm;
}

// "Confirm Action": repeats a clock-in or clock-out that is about to be stored
// and lets the employee accept (1) or cancel (2) it. Only displays; created once
// at start-up and reused. Closing the window without OK answers 2, as Cancel.
class TConfirmClockInOutForm : public QDialog {
    Q_OBJECT
public:
    explicit TConfirmClockInOutForm(QWidget* parent = nullptr);
    ~TConfirmClockInOutForm() override;

    static constexpr int kOK = 1;
    static constexpr int kCancel = 2;

    // Times are day counts. Both answer the modal result.
    int ConfirmClockIn(const QString& EmployeeID, const QString& EmployeeName, const QString& WorkClass,
                       const QString& Department, const QString& Location, double InTime);
    int ConfirmClockOut(const QString& EmployeeID, const QString& EmployeeName, const QString& WorkClass,
                        const QString& Department, const QString& Location, double InTime, double OutTime,
                        double Elapsed);

    void FormShow();
    void HelpButtonClick();
    void FormContextPopup();

    static constexpr int kHelpContext = 10060;

protected:
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The long part of a hint goes to the status bar.
    bool event(QEvent* event) override;

private:
    void FillEntry(const QString& EmployeeID, const QString& EmployeeName, const QString& WorkClass,
                   const QString& Department, const QString& Location, double InTime);
    void ApplyHints(bool on);
    int Run();

    struct Hint {
        QWidget* widget;
        QString toolTip;
        QString statusTip;
    };

    std::unique_ptr<Ui::TConfirmClockInOutForm> ui;
    std::vector<Hint> m_hints;
};

extern TConfirmClockInOutForm* ConfirmClockInOutForm;
