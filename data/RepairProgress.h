#pragma once

#include <functional>

// The progress bar of a table repair. The table modules' repair-progress handlers pass
// the percentage done here; the utilities dialog connects its
// TUtilitiesForm::ShowRepairProgress while it exists and disconnects it when it goes
// (an empty target). While nothing is connected the percentage goes nowhere.
using TRepairProgressTarget = std::function<void(int Percent)>;

void SetRepairProgressTarget(TRepairProgressTarget Target);
void ShowRepairProgress(int Percent);
