/*
 * Keeps the command descriptions in the order they were added, with a map from name to index for
 * lookup.
 */
#include "script/command_table.h"

#include <stdexcept>

namespace qv::script {

void CommandTable::Add(CommandSpec spec) {
  // The index is specs_.size() taken before the push_back, which is the slot the spec is about to
  // fill. A duplicate name throws before anything is appended, so the map and the vector stay in
  // step.
  if (!byName_.emplace(std::string(spec.name), specs_.size()).second)
    throw std::logic_error("the command \"" + std::string(spec.name) + "\" is described twice");
  specs_.push_back(std::move(spec));
}

void CommandTable::Add(std::span<const CommandSpec> specs) {
  for (const auto& spec : specs) Add(spec);
}

void CommandTable::Add(std::string_view name, CommandHandler handler) {
  CommandSpec spec;
  spec.name = name;
  spec.handler = handler;
  Add(std::move(spec));
}

const CommandSpec* CommandTable::Find(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : &specs_[it->second];
}

CommandHandler CommandTable::HandlerOf(std::string_view name) const {
  const CommandSpec* spec = Find(name);
  return spec ? spec->handler : nullptr;
}

}  // namespace qv::script
