#pragma once
// A worker whose body is a function, for tests that run workers.
#include <functional>
#include <utility>

#include "script/slots/worker_runner.h"

namespace qv::testing {

class FunctionWorker final : public script::Worker {
 public:
  explicit FunctionWorker(std::function<void(script::WorkerContext&)> body) : body_(std::move(body)) {}
  void Execute(script::WorkerContext& context) override { body_(context); }

 private:
  std::function<void(script::WorkerContext&)> body_;
};

}  // namespace qv::testing
