#pragma once

#include <QValidator>

namespace ui {

// Turns what is typed into capitals as it is typed, for entries whose values are
// stored in upper case.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

}  // namespace ui
