#pragma once
// Reading traces in tests, and the trace of a complete run that ends normally.
#include <string>
#include <vector>

#include "services/trace_log.h"

namespace qv::testing {

// The lines of a trace written on the NT family (UTF-16LE).
inline std::vector<std::string> TraceLines(const std::string& utf16) { return services::TraceLog::ReadLines(utf16, true); }

inline const std::vector<std::string>& FullRunTrace() {
  static const std::vector<std::string> lines = {
      "<Quorvane>",          "    <SupportDir>",     "    </SupportDir>",     "  <SetupSplash>",
      "    <StubSize>",      "    </StubSize>",      "    <StubData>",        "    </StubData>",
      "    <GlobalLists>",   "    </GlobalLists>",   "    <ExtractArchive>",  "    </ExtractArchive>",
      "    <ResourcePath>",  "    </ResourcePath>",  "    <Dialogs>",         "    </Dialogs>",
      "  </SetupSplash>",    "  <RunScript>",        "    <Variables>",       "    </Variables>",
      "    <CompileScript>", "    </CompileScript>", "    <BootStrap>",       "    </BootStrap>",
      "    <korv>",          "    </korv>",          "    <ExitScript>",      "    </ExitScript>",
      "  </RunScript>",      "  <Free>",             "  </Free>",            "  <CachedSupportDir>",
      "  </CachedSupportDir>", "</Quorvane>",
  };
  return lines;
}

}  // namespace qv::testing
