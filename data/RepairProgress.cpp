/*
 * Keeps one process-wide progress target in a function-local static and passes each percentage to
 * it while set.
 */
#include "data/RepairProgress.h"

namespace {

TRepairProgressTarget& target()
{
    static TRepairProgressTarget connected;
    return connected;
}

}  // namespace

void SetRepairProgressTarget(TRepairProgressTarget Target)
{
    target() = std::move(Target);
}

void ShowRepairProgress(int Percent)
{
    if (target()) target()(Percent);
}
