#pragma once
// The engine message slots of the media fetch (texts in services/engine_messages).
namespace qv::media::fetch_msg {

inline constexpr int kCopyFailed = 12;         // "Unable to copy installation data to local folders"
inline constexpr int kExtractingPrefix = 15;   // "Extracting Web Media: "
inline constexpr int kExtractFailed = 16;      // "Unable to extract installation data downloaded from the web"
inline constexpr int kPercentComplete = 21;    // "% complete"
inline constexpr int kRetryCaption = 33;       // "Retry Extraction?"
inline constexpr int kRetryText = 34;
inline constexpr int kRetryFreshCopy = 35;     // "&Download a fresh copy of the installation data."
inline constexpr int kRetryExtractAgain = 36;  // "Try to &extract the existing download data again."
inline constexpr int kRetryNote = 37;
inline constexpr int kOk = 38;
inline constexpr int kCancel = 39;

}  // namespace qv::media::fetch_msg
