#pragma once
// What the system itself does on a simulated machine (making its own folders and keys,
// carrying out the operations of a restart) is not bound by the user's rights: the rules
// of a simulated file system or registry are privileged while an AsSystem lives, and as
// they were again when it goes.
#include <utility>

namespace qv::platform::sim {

template <typename Store>
class AsSystem {
 public:
  explicit AsSystem(Store& store) : store_(store), rules_(store.Rules()) {
    Rules privileged = rules_;
    privileged.privileged = true;
    store_.SetRules(std::move(privileged));
  }
  ~AsSystem() { store_.SetRules(rules_); }
  AsSystem(const AsSystem&) = delete;
  AsSystem& operator=(const AsSystem&) = delete;

 private:
  using Rules = decltype(std::declval<Store&>().Rules());

  Store& store_;
  Rules rules_;
};

}  // namespace qv::platform::sim
