#pragma once
// What each system-changing command passes on: the Installer properties of its line in
// Windows Installer mode, and in native mode its change record (a comma text whose
// fields the native engine reads by position) with its spool weight.
#include <cstdint>
#include <string>
#include <vector>

#include "script/command_context.h"

namespace qv::engine {

// One "P" + header + "_" + k property: parameter `param` as a path, through translation
// slot `slot` first when it is not 0.
struct PropertySource {
  int param = 0;
  int slot = 0;
  bool nullTilde = false;  // every "~" becomes "$NULL$" (a service's dependencies)
};

struct ChangeKind {
  const char* name;
  std::vector<PropertySource> properties = {};  // k = 1, 2, ... in this order
  // The record's fields; null for a command with no record (Advertised File Type).
  std::vector<std::string> (*fields)(script::CommandContext& c) = nullptr;
  uint64_t weight = 0;  // spool weight (Copy/Move Local Files: the matching files' sizes)
  // Write Registry sets a property only for a parameter with a variable reference.
  bool onlyReferences = false;
  // The four install kinds: a header id in native mode, sources, web media.
  bool install = false;
};

// The description of a system-changing command; null for any other name.
const ChangeKind* FindChangeKind(const std::string& name);

// The record of the line's command (its kind's fields as comma text); empty for the
// request kinds and commands without a record.
std::string BuildChangeRecord(script::CommandContext& c, const ChangeKind& kind);

// The weight the change adds to the spool when queued with this record.
uint64_t SpoolWeight(script::CommandContext& c, const ChangeKind& kind, const std::string& record);

// Parameter k through translation slot `slot`, then expanded (`asPath`: as a path).
std::string LocalizedText(script::CommandContext& c, int k, int slot, bool asPath);
// A parameter up to its first "|" and the part after it.
std::string BeforeBar(const std::string& text);
std::string AfterBar(const std::string& text);

}  // namespace qv::engine
