#pragma once
// The native engine's actions for the commands that install the setup's own payload.
#include "engine/native_thread.h"

namespace qv::engine {

bool InstallFilesAction(NativeThread& thread, const Fields& fields);
bool InstallAssemblyAction(NativeThread& thread, const Fields& fields);
bool InstallServiceAction(NativeThread& thread, const Fields& fields);
bool InstallOdbcDriverAction(NativeThread& thread, const Fields& fields);

}  // namespace qv::engine
