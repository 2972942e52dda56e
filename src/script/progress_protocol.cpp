/*
 * Writes one worker's progress report into the reserved variables, all under the same origin. The
 * tick goes first, so even a heartbeat or a report that keeps everything marks the worker as
 * alive.
 */
#include "script/progress_protocol.h"

#include <string>

namespace qv::script {
namespace {
constexpr std::string_view kOrigin = "Worker Progress";
}  // namespace

void ReportProgress(VariableStore& store, uint64_t tick, std::string_view text, int64_t minimum, int64_t maximum,
                    int64_t position) {
  store.SetVariable(progress::kLastDelegateTick, std::to_string(tick), kOrigin);
  // "$KORV$" publishes the current values again, which leaves them as they are.
  if (text == progress::kHeartbeat) return;
  // Minimum and maximum change only together with the position, so a report with kKeepPosition
  // (-1) keeps all three numbers.
  if (position != progress::kKeepPosition) {
    store.SetVariable(progress::kMaximum, std::to_string(maximum), kOrigin);
    store.SetVariable(progress::kMinimum, std::to_string(minimum), kOrigin);
    store.SetVariable(progress::kPosition, std::to_string(position), kOrigin);
  }
  if (text != progress::kKeepText) store.SetVariable(progress::kText, text, kOrigin);
}

}  // namespace qv::script
