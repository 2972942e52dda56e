#pragma once
// The native engine's actions for the commands that install the setup's own payload.
#include "engine/native_thread.h"

namespace qv::engine {

bool InstallFilesAction(NativeThread& t, const Fields& f);
bool InstallAssemblyAction(NativeThread& t, const Fields& f);
bool InstallServiceAction(NativeThread& t, const Fields& f);
bool InstallOdbcDriverAction(NativeThread& t, const Fields& f);

}  // namespace qv::engine
