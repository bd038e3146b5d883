#pragma once

#include <QString>

#include "data/TableModule.h"
#include "platform/engine/query.h"

// The remembered memo texts (table "Memo") that the clock screen offers in its memo
// drop-down. The table's one field "Memo" is its key, so a text is stored once.
class TMemoDM : public TTableModule {
    Q_OBJECT
public:
    explicit TMemoDM(QObject* parent = nullptr);
    ~TMemoDM() override;

    engine::Table Memo{QStringLiteral("DB")};
    engine::Query DeleteMemosQry{QStringLiteral("DB")};

    // Adds a text to the list, cut to the field's 35 characters. A text already in the
    // list (also one another workstation added a moment ago) and any other failure are
    // dropped without a word: the caller goes on as if it had been added. A blank text
    // is not a memo and is not added.
    void AddMemo(const QString& Text);
    // Empties the list of every workstation after a confirmation, and tells which way
    // it went. An engine error of the delete reaches the caller, with no outcome shown.
    void ResetMemoList();

    // Repair progress of "Memo" for the utilities' progress bar (see TEmplDM).
    void MemoRepairProgress(QObject* Sender, const QString& Step, short PercentDone);
};

extern TMemoDM* MemoDM;
