#pragma once

#include <QValidator>

#include "platform/text/text_rules.h"

namespace ui {

// Turns what is typed into capitals as it is typed, for entries whose values are
// stored in upper case: the same rule as the stored value, so the text keeps its
// length and the caret its place.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        input = text::toUpperSameLength(input);
        return Acceptable;
    }
};

}  // namespace ui
