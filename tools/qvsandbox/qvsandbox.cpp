// qvsandbox: runs a built setup on the simulated Windows of the host build and reports
// every change it made to the machine (see the usage text, or the README).
//
// The setup (its .exe with the script, the .res, zel.lib, setup.bmp and its data\ and
// offline\ folders beside it) is copied to C:\Setup\ of a fresh simulated machine (or of
// one saved by an earlier run) and run with the properties given: silently, or with its
// wizard answered from an answer file. "cycle" installs, removes the product as the
// installed-programs list would, restarts the machine and lists the residue. The exit
// code is 0 when every check held, 1 when one failed (residue, a runtime error, another
// exit code, a path that must or must not exist), 2 for a wrong call.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "tools/qvsandbox/sandbox_run.h"

int main(int argc, char** argv) {
  namespace sb = qv::sandbox;
  std::vector<std::string> args(argv + 1, argv + argc);
  sb::Options options;
  if (args.size() < 2 || (args[0] != "run" && args[0] != "cycle")) {
    std::cerr << sb::kUsage;
    return 2;
  }
  options.command = args[0];
  options.setup = args[1];
  std::string error;
  if (!sb::ParseArguments({args.begin() + 2, args.end()}, options, error) ||
      !sb::LoadSavedWindows(options, {args.begin() + 2, args.end()}, error)) {
    std::cerr << "qvsandbox: " << error << "\n" << sb::kUsage;
    return 2;
  }
  const auto profile = sb::ProfileOf(options);
  if (!profile) {
    std::cerr << "qvsandbox: a 64-bit engine needs a 64-bit Windows\n";
    return 2;
  }
  if (!std::filesystem::is_regular_file(options.setup)) {
    std::cerr << "qvsandbox: no setup " << options.setup << "\n";
    return 2;
  }
  try {
    const sb::Outcome outcome = sb::Carry(options, *profile);
    std::cout << outcome.text;
    if (!options.json.empty()) {
      std::ofstream out(options.json, std::ios::binary);
      out << outcome.json;
      if (!out) {
        std::cerr << "qvsandbox: cannot write " << options.json << "\n";
        return 2;
      }
    }
    return outcome.failures.empty() ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "qvsandbox: " << e.what() << "\n";
    return 2;
  }
}
