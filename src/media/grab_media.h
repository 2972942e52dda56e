#pragma once
// TGrabMedia: the worker that downloads a web media archive, trying the block's URLs in
// order until one gives the whole file.
#include <string>
#include <vector>

#include "media/web_transfer.h"
#include "script/slots/worker_runner.h"

namespace qv::media {

class GrabMedia final : public script::Worker {
 public:
  struct Inputs {
    std::vector<std::string> urls{};
    TransferRequest request{};
    TransferState state{};
    std::string progressPrefix{};  // "Downloading Web Media: " and the block's name
  };

  GrabMedia(platform::Platform& machine, const services::EngineMessages& messages, Inputs inputs)
      : machine_(machine), messages_(messages), inputs_(std::move(inputs)) {}

  void Execute(script::WorkerContext& context) override;

  // Read by the download loop once the worker has ended.
  bool Succeeded() const { return succeeded_; }
  const TransferState& State() const { return inputs_.state; }

 private:
  platform::Platform& machine_;
  const services::EngineMessages& messages_;
  Inputs inputs_;
  bool succeeded_ = false;
};

}  // namespace qv::media
