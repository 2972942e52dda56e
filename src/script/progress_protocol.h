#pragma once
// The progress protocol between workers and the main thread: the reserved variables a
// worker publishes its progress in, and the cancel flag the main thread sets.
#include <cstdint>
#include <string_view>

#include "script/variable_store.h"

namespace qv::script {

namespace progress {
inline const VariableName kText("KORV_thProgressText");
inline const VariableName kPosition("KORV_thProgress");
inline const VariableName kMinimum("KORV_thMin");
inline const VariableName kMaximum("KORV_thMax");
inline const VariableName kLastDelegateTick("KORV_LastDelegateTick");
inline const VariableName kLastActiveTick("KORV_LastActiveTick");
inline const VariableName kFinished("KORV_thFinished");
inline const VariableName kCancelled("KORV_thCancelled");
inline const VariableName kIsCancelled("KORV_IsCancelled");
// Keeps the published text.
inline constexpr std::string_view kKeepText = "$IGNORE$";
// A pure heartbeat: nothing but the tick changes.
inline constexpr std::string_view kHeartbeat = "$KORV$";
// Keeps the published numbers.
inline constexpr int64_t kKeepPosition = -1;
}  // namespace progress

// One report of a worker, callable from any thread; each value is written under the
// store's lock. The tick of the report (the worker's heartbeat) is always written; the
// numbers unless the position is kKeepPosition; the text unless it is kKeepText.
void ReportProgress(VariableStore& store, uint64_t tick, std::string_view text, int64_t minimum, int64_t maximum,
                    int64_t position);

}  // namespace qv::script
