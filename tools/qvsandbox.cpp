// qvsandbox: runs a built setup on the simulated Windows of the host build and reports
// every change it made to the machine.
//
//   qvsandbox run SETUP.exe [--os 98|xp|vista|7|8] [--bits 32|64] [--user admin|standard]
//                           [--json FILE] [NAME=VALUE ...]
//   qvsandbox cycle SETUP.exe [the same options]
//
// The setup (its .exe with the script, the .res, zel.lib, setup.bmp and its data\ and
// offline\ folders beside it) is copied to C:\Setup\ of a fresh simulated machine and run
// silently with the properties given. The report lists the exit code, the changes to
// files and folders, the registry (both views, the environment and services with it),
// the operations waiting for a restart, the restarts asked for, and the trace log.
// "cycle" installs, removes the product as the installed-programs list would, restarts
// the machine and lists the residue; its exit code is 1 when anything is left (or the
// setup recorded no installation), so that a build pipeline can stop on it.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "tools/sandbox_run.h"

namespace {

int Usage() {
  std::cerr << "usage: qvsandbox run|cycle SETUP.exe [--os 98|xp|vista|7|8] [--bits 32|64]\n"
               "                 [--user admin|standard] [--json FILE] [NAME=VALUE ...]\n";
  return 2;
}

bool ParseOptions(int argc, char** argv, qv::sandbox::Options& o) {
  if (argc < 3 || (std::string(argv[1]) != "run" && std::string(argv[1]) != "cycle")) return false;
  o.setup = argv[2];
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    std::string* value = a == "--os" ? &o.os : a == "--bits" ? &o.bits : a == "--user" ? &o.user
                       : a == "--json" ? &o.json : nullptr;
    if (value) {
      if (i + 1 >= argc) return false;
      *value = argv[++i];
    } else if (a.find('=') != std::string::npos && a[0] != '-') {
      o.properties.push_back(a);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  qv::sandbox::Options options;
  if (!ParseOptions(argc, argv, options)) return Usage();
  const auto profile = qv::sandbox::ProfileOf(options);
  if (!profile) return Usage();
  if (!std::filesystem::is_regular_file(options.setup)) {
    std::cerr << "qvsandbox: no setup " << options.setup << "\n";
    return 2;
  }
  if (std::string(argv[1]) == "cycle") {
    const qv::sandbox::CycleReport cycle = qv::sandbox::RunCycle(options, *profile);
    std::cout << qv::sandbox::CycleText(options, cycle);
    return cycle.removed && cycle.residue.empty() ? 0 : 1;
  }
  const qv::sandbox::Report report = qv::sandbox::Run(options, *profile);
  std::cout << qv::sandbox::ReportText(options, report);
  if (!options.json.empty()) {
    std::ofstream out(options.json, std::ios::binary);
    out << qv::sandbox::ReportJson(options, report);
    if (!out) {
      std::cerr << "qvsandbox: cannot write " << options.json << "\n";
      return 2;
    }
  }
  return 0;
}
