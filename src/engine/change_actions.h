#pragma once
// The native engine's actions, one per kind of change: what a change record asks for,
// carried out with its progress step, its uninstall entry and its error prompts. The
// rows of change_kinds.h name them; each reads its record's fields as its row lists them.
#include "engine/change_kinds.h"
#include "engine/native_thread.h"

namespace qv::engine {

bool WriteRegistryAction(NativeThread& t, const Fields& f);
bool CreateFolderAction(NativeThread& t, const Fields& f);
bool DeleteFilesAction(NativeThread& t, const Fields& f);
bool CopyMoveLocalFilesAction(NativeThread& t, const Fields& f);
bool EditIniFileAction(NativeThread& t, const Fields& f);
bool SetEnvironmentAction(NativeThread& t, const Fields& f);
bool CreateFileTypeAction(NativeThread& t, const Fields& f);
bool CreateShortcutAction(NativeThread& t, const Fields& f);
bool ControlServiceAction(NativeThread& t, const Fields& f);
bool CreateOdbcDsnAction(NativeThread& t, const Fields& f);

}  // namespace qv::engine
