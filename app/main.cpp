// The program: the application object, every form and data module once, and
// the event loop.

#include <QObject>
#include <memory>
#include <vector>

#include "clock/AboutUnit.h"
#include "clock/ApplicationUnit.h"
#include "clock/ChangePasswordUnit.h"
#include "clock/ConfirmClockInOutUnit.h"
#include "clock/EditUnit.h"
#include "clock/MainForm.h"
#include "clock/ProductLogo.h"
#include "clock/SplashUnit.h"
#include "clock/UtilitiesUnit.h"
#include "data/DMUnit.h"
#include "data/DataPathUnit.h"
#include "data/DeptDMUnit.h"
#include "data/EmplDMUnit.h"
#include "data/JobDMUnit.h"
#include "data/LocDMUnit.h"
#include "data/MemoDMUnit.h"
#include "data/PWUnit.h"
#include "data/SettingsUnit.h"
#include "data/TrxDMUnit.h"
#include "data/TrxHistDMUnit.h"
#include "data/TrxLogDMUnit.h"
#include "data/WCDMUnit.h"
#include "reports/ColumnSelectionUnit.h"
#include "reports/DeptEditUnit.h"
#include "reports/EmplEditUnit.h"
#include "reports/FileMaintListReports.h"
#include "reports/FileMaintPrintUnit.h"
#include "reports/FileMaintUnit.h"
#include "reports/EmplClockedInReportUnit.h"
#include "reports/ExceptionsReportUnit.h"
#include "reports/HrsWorkedBasicUnit.h"
#include "reports/HrsWorkedSummaryReportUnit.h"
#include "reports/JobEditUnit.h"
#include "reports/LISTPROTOTYPEUNIT.h"
#include "reports/LocEditUnit.h"
#include "reports/PrintSelUnit.h"
#include "reports/TimeSheetUnit.h"
#include "reports/TransactionArchiveUnit.h"
#include "reports/ViewEmployeeTimePrintUnit.h"
#include "reports/ViewEmployeeTimeUnit.h"
#include "reports/ViewTimeUnit.h"
#include "reports/WorkClassEditUnit.h"
#include "reports/WorkClassSummaryReportUnit.h"

namespace {

// Every form and data module, in the order of creation; they live until the
// event loop has ended and go in the reverse order.
class Forms {
public:
    ~Forms()
    {
        while (!m_owned.empty()) m_owned.pop_back();
    }

    template <class T>
    void Create(T*& instance)
    {
        auto object = std::make_unique<T>();
        instance = object.get();
        m_owned.push_back(std::move(object));
    }

private:
    std::vector<std::unique_ptr<QObject>> m_owned;
};

// The order matters: the clock screen first, so that it is the main window,
// then the settings store before every data module, and TDM after the first six
// table modules. Nothing touches the database while it is all made. Forms of
// later parts of the program take their places in this list as they arrive.
void CreateForms(Forms& forms)
{
    forms.Create(Main);
    forms.Create(SettingsForm);
    forms.Create(TrxDM);
    forms.Create(TrxHistDM);
    forms.Create(EmplDM);
    forms.Create(DeptDM);
    forms.Create(MemoDM);
    forms.Create(LocDM);
    forms.Create(DM);
    forms.Create(FileMaintForm);
    forms.Create(WCDM);
    forms.Create(ColumnSelectionForm);
    forms.Create(ListPrototype);
    TListPrototype::ProgramTitle = [] { return Main ? Main->ProgramTitle : QString(); };
    forms.Create(PasswordForm);
    forms.Create(PrintSelForm);
    forms.Create(HrsWorkedBasicReport);
    forms.Create(EditForm);
    forms.Create(FileMaintenancePrintForm);
    forms.Create(FileMaintListPrototypeForm);
    forms.Create(DeptListForm);
    forms.Create(WCListForm);
    forms.Create(LocListForm);
    forms.Create(EmplListForm);
    forms.Create(UtilitiesForm);
    forms.Create(AboutForm);
    forms.Create(EmplClockedInReportForm);
    forms.Create(ExceptionsReportForm);
    forms.Create(ViewTimeForm);
    // SimpleEditFormPrototype
    forms.Create(LocEditForm);
    forms.Create(DeptEditForm);
    forms.Create(WorkClassEditForm);
    forms.Create(EmplEditForm);
    forms.Create(DataPathForm);
    forms.Create(WorkClassSummaryReportForm);
    forms.Create(SplashForm);
    forms.Create(ViewEmployeeTimeForm);
    forms.Create(ViewEmployeeTimePrintForm);
    forms.Create(ChangePasswordForm);
    forms.Create(TransactionArchiveForm);
    forms.Create(TrxLogDM);
    forms.Create(ConfirmClockInOutForm);
    forms.Create(JobDM);
    forms.Create(JobTitleEditForm);
    forms.Create(JobTitleListForm);
    forms.Create(TimeSheetForm);
    forms.Create(HrsWorkedSummaryReport);
}

}  // namespace

int main(int argc, char* argv[])
{
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane Professional"));
    QApplication::setWindowIcon(ProgramIcon());
    // Only the clock screen's close ends the program: it may sit in the
    // notification area while a dialog opened from there comes and goes.
    QApplication::setQuitOnLastWindowClosed(false);
    TMain::InstallSessionEndHandlers();

    Forms forms;
    try {
        CreateForms(forms);
        QObject::connect(Main, &TMain::Closed, &app, [] { QCoreApplication::exit(0); });
        Main->show();
        QApplication::exec();
    } catch (const std::exception& e) {
        TApplication::ShowException(QString::fromUtf8(e.what()));
    } catch (...) {
        TApplication::ShowException(QString());
    }
    return 0;
}
