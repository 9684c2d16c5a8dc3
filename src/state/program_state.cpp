/*
 * Setters that store a shared setting and emit its signal only when the value differs, so a
 * control that writes back what it was told starts no loop.
 */
#include "state/program_state.h"

#include <algorithm>

namespace marlowen {

void ProgramState::SetRollStep(int step)
{
    // Clamped as an int before narrowing: 0 becomes 1 and 250 becomes 100. The comparison uses the
    // clamped value, so 250 emits nothing when the step is already 100.
    const auto kept = static_cast<int16_t>(std::clamp(step, 1, 100));
    if (kept == RollStep)
        return;
    RollStep = kept;
    emit RollStepChanged(kept);
}

void ProgramState::SetAspectRate(bool keep)
{
    if (keep == AspectRate)
        return;
    AspectRate = keep;
    emit AspectRateChanged(keep);
}

}  // namespace marlowen
