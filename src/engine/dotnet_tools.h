#pragma once
// Running the .NET framework's tools the way the setup's commands do.
#include <cstddef>
#include <functional>
#include <string>

#include "platform/platform.h"

namespace qv::engine {

// Starts a program hidden in `folder` and waits for it, handling the main thread's
// messages while it polls every second. The exit code; -1 when it did not start.
int RunToolHidden(platform::Platform& machine, const std::string& program, const std::string& arguments,
                  const std::string& folder);

// The arguments for the framework at position i of the chain (0: v4.0.30319,
// 1: v2.0.50727, 2: v1.1.4322).
using ToolArguments = std::function<std::string(size_t framework)>;

// Runs `tool` of the Windows folder's frameworks, newest first, until one exits with 0;
// started in the assembly's folder. The last exit code.
int RunFrameworkTool(platform::Platform& machine, const std::string& tool, const ToolArguments& arguments,
                     const std::string& assembly);

// The file of an assembly in the global cache ("name, Version=..., PublicKeyToken=..."),
// looked for in the Windows folder's assembly folders; empty when none has it.
std::string FindGlobalAssembly(platform::Platform& machine, const std::string& displayName);

}  // namespace qv::engine
