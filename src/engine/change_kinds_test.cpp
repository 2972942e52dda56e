#include "engine/change_kinds.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/reverse_actions.h"
#include "support/engine_table.h"

namespace qv::engine {
namespace {

// The command table and the rows are one contract: each system-changing command points at
// the row of its own name, and each row is reached by exactly one command.
TEST(ChangeKindsTest, EachRowBelongsToOneCommandOfItsName) {
  std::set<const ChangeKind*> reached;
  for (const script::CommandSpec& spec : testing::EngineTable().All()) {
    if (!spec.change) continue;
    EXPECT_EQ(spec.change->name, spec.name);
    EXPECT_TRUE(reached.insert(spec.change).second) << spec.name << " shares its row";
  }
  for (const ChangeKind* kind : AllChangeKinds()) {
    EXPECT_TRUE(reached.count(kind)) << kind->name << " is no command's row";
    EXPECT_EQ(FindChangeKind(kind->name), kind);
  }
  EXPECT_EQ(reached.size(), AllChangeKinds().size());
  EXPECT_EQ(FindChangeKind("Set Variable"), nullptr);
}

// A row with a record has the action that reads it, and one without has neither: the
// package alone carries such a change out.
TEST(ChangeKindsTest, ARecordGoesWithAnAction) {
  for (const ChangeKind* kind : AllChangeKinds()) {
    SCOPED_TRACE(std::string(kind->name));
    EXPECT_EQ(kind->fields != nullptr, kind->action != nullptr);
    EXPECT_FALSE(kind->installerTables.empty());
    for (const LogEntryKind* entry : kind->undoneBy) EXPECT_EQ(FindLogEntryKind(entry->name), entry);
  }
}

}  // namespace
}  // namespace qv::engine
