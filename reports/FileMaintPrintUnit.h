#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

#include "platform/engine/query.h"

namespace Ui {
class TFileMaintenancePrintForm;
}
namespace ui {
class FilterDialog;
}
class QPrinter;
class TFileMaintListPrototypeForm;

// "File Maintenance Listing": what to print of the list maintenance's active list:
// a listing sorted by ID or alphabetically, without dormant entries or narrowed by
// a filter, or a screen print of the maintenance window.
class TFileMaintenancePrintForm : public QDialog {
    Q_OBJECT
public:
    // What PrintListing answers.
    static constexpr int kNothingMore = 0;
    static constexpr int kScreenPrint = 2;

    explicit TFileMaintenancePrintForm(QWidget* parent = nullptr);
    ~TFileMaintenancePrintForm() override;

    // Read by the listings while they run.
    QString GroupText;
    QString FilterCaption;
    QString ListingTitle;

    // One query per list over the list's table, built anew for every listing.
    engine::Query EmplListQry{QStringLiteral("DB")};
    engine::Query DeptListQry{QStringLiteral("DB")};
    engine::Query LocListQry{QStringLiteral("DB")};
    engine::Query WCListQry{QStringLiteral("DB")};
    engine::Query JobQry{QStringLiteral("DB")};

    // The whole print selection for a list of the list maintenance ("Empl",
    // "Dept", "Loc", "WC", "JobTitle"). kScreenPrint when the user chose a screen
    // print and a printer (PrintDialog() is then set up); kNothingMore otherwise.
    int PrintListing(const QString& listName);
    bool OpenListQuery(engine::Query& query, const QString& title, const QString& orderField,
                       const QString& dormantField, const QString& tableName, bool alphabetical);

    void ReportTypeClick();
    void FormActivate();
    void HelpButtonClick();

    // The printer the screen print goes to, as last chosen.
    QPrinter& PrintDialog();
    ui::FilterDialog& FilterDialog() { return *m_filterDialog; }
    Ui::TFileMaintenancePrintForm* Controls() const { return ui.get(); }

    // The listing's SQL as it last ran, one clause or condition a line, and its
    // bound values.
    QString ListingSql() const { return m_listingSql; }

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct ListKind;
    static const ListKind* FindList(const QString& listName);
    void PrintList(const ListKind& list, bool alphabetical);
    QString SelectClause(const QString& tableName) const;

    std::unique_ptr<Ui::TFileMaintenancePrintForm> ui;
    std::unique_ptr<ui::FilterDialog> m_filterDialog;
    std::unique_ptr<QPrinter> m_printer;  // made at the first screen print
    QString m_listingSql;
};

extern TFileMaintenancePrintForm* FileMaintenancePrintForm;
