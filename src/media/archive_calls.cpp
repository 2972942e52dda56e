/*
 * Runs the archive component's list and extract calls with callbacks that take their answers from
 * a per-call CallState, reached through the thread-local t_call pointer. Each public call fills a
 * CallState on its own stack and installs it with CallScope for exactly its own duration. Its work
 * runs inside Guarded, which turns any exception into the error text. Extraction without names
 * first lists the archive through the same List helper, then hands the names to the component as
 * an array of C string pointers. An exception from the progress function is stored by
 * ProgressCallback and rethrown only after the component has returned, so Guarded reports its
 * message.
 */
#include "media/archive_calls.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace qv::media {
namespace {

// What the callbacks of the current call on this thread answer with.
struct CallState {
  std::string password;
  // Set after the first answer so the password is offered at most once per installed state; later
  // requests get 0.
  bool passwordGiven = false;
  const ExtractProgress* progress = nullptr;
  // Chooses the overwrite callback's answer: 4 when set, 1 otherwise.
  bool answerFlag = false;
  std::exception_ptr failure;  // thrown by the progress function; raised again after the call
};

// Null outside any call, in which case every callback gives its default answer.
thread_local CallState* t_call = nullptr;

// Installs a call's state and puts the enclosing one back at the end.
class CallScope {
 public:
  // Saving the previous pointer lets calls nest: the inner scope's destructor puts the outer
  // call's state back rather than clearing it.
  explicit CallScope(CallState& state) : previous_(t_call) { t_call = &state; }
  ~CallScope() { t_call = previous_; }
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

 private:
  CallState* previous_;
};

int32_t ZEL_CALL PasswordCallback(char* buffer) {
  CallState* call = t_call;
  // An empty password is never offered, so the component sees a refusal (0) instead of an empty
  // string.
  if (!call || !buffer || call->passwordGiven || call->password.empty()) return 0;
  call->passwordGiven = true;
  // A password longer than ZEL_PASSWORD_BUFFER - 1 characters is cut to that length, so the
  // terminator at buffer[n] always fits.
  size_t n = std::min(call->password.size(), static_cast<size_t>(ZEL_PASSWORD_BUFFER - 1));
  std::memcpy(buffer, call->password.data(), n);
  buffer[n] = '\0';
  return 1;
}

int32_t ZEL_CALL ProgressCallback(const char* fileName, int64_t done, int64_t total) {
  CallState* call = t_call;
  // With no progress function, or an empty std::function, extraction simply continues (1).
  if (!call || !call->progress || !*call->progress) return 1;
  // An exception must not unwind through the component's frames: keep it for later.
  try {
    // A null name reaches the caller as an empty string; a false result becomes 0, which stops the
    // extraction.
    return (*call->progress)(fileName ? fileName : "", done, total) ? 1 : 0;
  } catch (...) {
    call->failure = std::current_exception();
    return 0;
  }
}

int32_t ZEL_CALL ContinueCallback(int32_t, int32_t) { return 1; }

int32_t ZEL_CALL OverwriteCallback(const char*, int64_t, uint64_t, uint32_t, const char*, int64_t, uint64_t, uint32_t,
                                   int32_t, int32_t) {
  CallState* call = t_call;
  // With no call installed the answer is 1, the same as with answerFlag clear.
  return call && call->answerFlag ? 4 : 1;
}

void SetDetail(std::string* detail, std::string text) {
  if (detail) *detail = std::move(text);
}

bool List(platform::ArchiveComponent& component, const std::string& archive, const std::string& password,
          std::string& error, std::vector<std::string>& names, std::string* detail) {
  // Cleared first, so a failed listing never leaves stale names behind.
  names.clear();
  ZelEntry* entries = nullptr;
  int32_t count = 0;
  void* handle = component.OpenListArchive(archive.c_str(), 0, PasswordCallback, 0, 0, 0, password.c_str(),
                                           &entries, &count);
  if (!handle) {
    // The component's number is mapped to one of the fixed texts; `detail` gets the component's
    // own wording.
    error = ListErrorText(component.GetLastArchiveError(0));
    SetDetail(detail, component.GetLastArchiveErrorText());
    return false;
  }
  // Closes the list handle on every exit from here, including an exception thrown while copying
  // the names.
  struct Closer {
    platform::ArchiveComponent& component;
    void* handle;
    ~Closer() { component.CloseListArchive(handle); }
  } closer{component, handle};
  // A negative count reserves nothing and the loop below copies nothing.
  names.reserve(count > 0 ? static_cast<size_t>(count) : 0);
  // A null entry array stops the loop at once; a null name is kept as an empty string so positions
  // still match the entries.
  for (int32_t i = 0; i < count && entries; ++i) names.emplace_back(entries[i].name ? entries[i].name : "");
  return true;
}

}  // namespace

std::string ListErrorText(int32_t errorNumber) {
  // Any number not matched here, including unknown ones, gets the general text.
  switch (errorNumber) {
    case ZEL_ERROR_ARCHIVE_NOT_FOUND: return "The archive file was not found";
    case ZEL_ERROR_ILLEGAL_WILDCARD: return "Illegal path used in a wildcard expression";
    case ZEL_ERROR_CANNOT_OPEN: return "The archive cannot be opened: unsupported archive or incorrect password";
    default: return "General failure opening archive";
  }
}

namespace {

// An exception inside an operation fails it with the exception's message.
template <typename Operation>
bool Guarded(std::string& error, std::string* detail, Operation&& operation) {
  try {
    return operation();
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "Unknown failure of the archive operation";
  }
  // `detail` receives the same message as `error` on this path, since there is no component text
  // for an exception.
  SetDetail(detail, error);
  return false;
}

}  // namespace

bool ListArchive(platform::ArchiveComponent& component, const std::string& archive, const std::string& password,
                 std::string& error, std::vector<std::string>& names, std::string* detail) {
  CallState state;
  state.password = password;
  // The scope must outlive Guarded, because the component calls the callbacks only while the
  // operation runs.
  CallScope scope(state);
  return Guarded(error, detail, [&] { return List(component, archive, password, error, names, detail); });
}

bool ExtractArchive(platform::ArchiveComponent& component, const std::string& archive, const std::string& password,
                    const std::string& destination, const ExtractProgress& progress,
                    const std::optional<std::vector<std::string>>& names, std::string& error, bool answerFlag,
                    bool modeFlag, std::string* detail) {
  CallState state;
  state.password = password;
  // Points at the caller's function, which stays alive for the whole call because the state never
  // leaves this frame.
  state.progress = &progress;
  state.answerFlag = answerFlag;
  CallScope scope(state);
  return Guarded(error, detail, [&] {
    std::vector<std::string> listed;
    // Given names are used as they are, even an empty list, and no listing happens first.
    const std::vector<std::string>* files = names ? &*names : nullptr;
    if (!files) {
      if (!List(component, archive, password, error, listed, detail)) return false;
      // The listing may already have used the single password answer, so it is made available
      // again for the extraction.
      state.passwordGiven = false;
      files = &listed;
    }
    std::vector<const char*> pointers;
    pointers.reserve(files->size());
    for (const auto& name : *files) pointers.push_back(name.c_str());
    // The pointers stay valid because `listed` and `*names` outlive the component call.
    TSZW_TARGETFILES targets{pointers.data(), static_cast<int32_t>(pointers.size())};
    // A set modeFlag passes 0 so the component asks the overwrite callback; a clear one passes 1.
    int32_t ok = component.ExtractArchive(archive.c_str(), 1, destination.c_str(), &targets, modeFlag ? 0 : 1,
                                          password.c_str(), PasswordCallback, ProgressCallback, ContinueCallback,
                                          OverwriteCallback);
    // Checked before `ok` so the progress function's exception message wins over the cancel error
    // the component reports.
    if (state.failure) std::rethrow_exception(state.failure);
    if (!ok) {
      error = "#" + std::to_string(component.GetLastArchiveError(0));
      SetDetail(detail, component.GetLastArchiveErrorText());
      return false;
    }
    return true;
  });
}

}  // namespace qv::media
