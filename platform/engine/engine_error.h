#pragma once

#include <QString>
#include <stdexcept>

namespace engine {

// Error codes of the engine. The first group is what callers of the data layer
// act on; the rest only has to be told apart and reported.
enum ErrorCode : int {
    RecordChanged = 8708,   // row changed or deleted by another workstation since it was read
    KeyViolation = 9729,    // a row with the same key already exists
    MinimumValue = 9730,    // value below the field's minimum
    MaximumValue = 9731,    // value above the field's maximum
    RequiredValue = 9732,   // required field left empty
    TableNotFound = 11010,  // the table's data file does not exist
    TableLocked = 10243,    // exclusive use refused, or the table is in exclusive use elsewhere
    RecordLocked = 10258,   // another workstation kept the file locked past the wait limit
    WrongPassword = 10497,  // encrypted table opened with a missing or wrong key
    TableDamaged = 8962,    // the data file is not a readable table
    TableNotOpen = 8965,    // operation needs an open data set or an open database
    InvalidState = 8966,    // operation not allowed in the data set's current state
    FieldNotFound = 8967,   // no field of that name
    InvalidValue = 8968,    // value cannot be converted to the field's type
    TableExists = 13060,    // creating a table whose data file is already there
    SqlError = 11949,       // any other error of the SQL engine
    IoError = 11013,        // the operating system refused a file operation
};

class EngineError : public std::runtime_error {
public:
    EngineError(int code, const QString& message);

    int code() const noexcept { return m_code; }
    QString message() const { return m_message; }

private:
    int m_code;
    QString m_message;
};

// Writes the file system refused (IoError), in words the user can act on: the data
// folder and the system's reason, or the lock file that cannot be opened, or a full
// disk. A folder is shown with its trailing separator.
EngineError folderNotWritable(const QString& folder, const QString& reason);
EngineError lockFileNotOpened(const QString& lockFile, const QString& reason);
EngineError tableFileNotOpened(const QString& tableFile, const QString& reason);
EngineError diskFull(const QString& folder);
// The system's words for `error` (an errno), worded to follow a colon in the messages above.
QString systemReason(int error);

}  // namespace engine
