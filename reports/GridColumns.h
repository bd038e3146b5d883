#pragma once

#include <QString>
#include <span>

#include "platform/ui/data_grid.h"

// A grid's default column: field, width in characters, title (the field's name
// when none).
struct TGridColumn {
    const char* field;
    int width;
    const char* title = nullptr;
};

inline void SetDefaultColumns(ui::DataGrid* grid, std::span<const TGridColumn> columns)
{
    for (const TGridColumn& c : columns)
        grid->setDefaultColumn(QString::fromLatin1(c.field), c.width,
                               c.title ? QString::fromLatin1(c.title) : QString());
}

// The employee list's default columns, as the list maintenance and the time
// view's employee list show them. "Employee Password" holds a hash, which no grid
// shows.
inline constexpr TGridColumn kEmployeeGridColumns[] = {
    {"Employee ID", 12},
    {"Employee Name", 35},
    {"SSN", 11},
    {"Pay Period", 8},
    {"Default Location", 13},
    {"Default Department", 15},
    {"Default Work Class", 15},
    {"Date Last Updated", 18},
    {"User ID", 20},
    {"Workstation ID", 15},
    {"Can Override Dept", 9, "Dept OR?"},
    {"Can Override Location", 7, "OR Loc?"},
    {"Can Override Work Class", 7, "OR W/C?"},
    {"Employee Dormant", 14},
    {"Clock In Time", 10},
    {"Clock Out Time", 10},
    {"Limit Hours", 10},
};
