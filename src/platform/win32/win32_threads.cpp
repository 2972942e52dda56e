#include "platform/win32/win32_threads.h"

#include <windows.h>

namespace qv::platform::win32 {
namespace {

DWORD WINAPI RunBody(void* parameter) {
  auto* body = static_cast<std::function<void()>*>(parameter);
  try {
    (*body)();
  } catch (...) {
    // A worker never takes the process down.
  }
  delete body;
  return 0;
}

HANDLE AsHandle(uintptr_t h) { return reinterpret_cast<HANDLE>(h); }

}  // namespace

Win32Thread::~Win32Thread() { CloseHandle(AsHandle(handle_)); }

bool Win32Thread::Ended() { return WaitForSingleObject(AsHandle(handle_), 0) == WAIT_OBJECT_0; }

void Win32Thread::Join() { WaitForSingleObject(AsHandle(handle_), INFINITE); }

void Win32Thread::Terminate() {
  TerminateThread(AsHandle(handle_), 0);
  // TerminateThread returns before the thread is gone; the caller holds a lock meanwhile,
  // so the wait is bounded.
  WaitForSingleObject(AsHandle(handle_), 5000);
}

std::unique_ptr<Thread> Win32Threads::Start(std::function<void()> body) {
  auto* owned = new std::function<void()>(std::move(body));
  HANDLE handle = CreateThread(nullptr, 0, RunBody, owned, 0, nullptr);
  if (!handle) {
    delete owned;
    return nullptr;
  }
  return std::make_unique<Win32Thread>(reinterpret_cast<uintptr_t>(handle));
}

}  // namespace qv::platform::win32
