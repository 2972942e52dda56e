/*
 * Drives the service control manager through advapi32, opening the manager and the service afresh
 * on each call and closing both through ServiceHandle when the call returns. Create connects with
 * the right to create services. Each other call connects and then opens the named service with
 * only the one right it needs. Failures turn GetLastError into an ErrorCode through LastError.
 */
#include "platform/win32/win32_service_manager.h"

#include <windows.h>

namespace qv::platform::win32 {
namespace {

// A failed call that left no error number is still reported as a failure, as
// kErrorInvalidFunction.
ErrorCode LastError() {
  DWORD e = GetLastError();
  return e == ERROR_SUCCESS ? kErrorInvalidFunction : ErrorCode(e);
}

// A service handle, closed when it goes.
class ServiceHandle {
 public:
  explicit ServiceHandle(SC_HANDLE h = nullptr) : h_(h) {}
  ServiceHandle(const ServiceHandle&) = delete;
  ServiceHandle& operator=(const ServiceHandle&) = delete;
  ~ServiceHandle() { Reset(nullptr); }
  // Closes any handle held before taking the new one, so reuse does not leak.
  void Reset(SC_HANDLE h) {
    if (h_) CloseServiceHandle(h_);
    h_ = h;
  }
  SC_HANDLE Get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  SC_HANDLE h_;
};

// An empty string becomes null, which lets the system use its own default for that setting.
const char* OrNull(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }

// Opens the manager and the service with `access`; the error of the step that failed.
ErrorCode OpenService(const std::string& name, DWORD access, ServiceHandle& manager, ServiceHandle& service) {
  // Connecting is enough to open an existing service; the rights needed come from `access` on the
  // service itself.
  manager.Reset(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) return LastError();
  service.Reset(OpenServiceA(manager.Get(), name.c_str(), access));
  return service ? kSuccess : LastError();
}

}  // namespace

ErrorCode Win32ServiceManager::Create(const ServiceDefinition& d) {
  // Creating a service needs this right on the manager, beyond a plain connection.
  ServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
  if (!manager) return LastError();
  ServiceHandle service(CreateServiceA(manager.Get(), d.name.c_str(), OrNull(d.displayName), SERVICE_ALL_ACCESS,
                                       d.type, d.startType, d.errorControl, d.binaryPath.c_str(), nullptr, nullptr,
                                       d.dependencies.empty() ? nullptr : d.dependencies.data(), OrNull(d.account),
                                       OrNull(d.password)));
  return service ? kSuccess : LastError();
}

ErrorCode Win32ServiceManager::Delete(const std::string& name) {
  ServiceHandle manager, service;
  // A failing ErrorCode counts as true here, so any nonzero code from opening is returned as is.
  if (ErrorCode e = OpenService(name, DELETE, manager, service)) return e;
  return DeleteService(service.Get()) ? kSuccess : LastError();
}

ErrorCode Win32ServiceManager::Start(const std::string& name, const std::vector<std::string>& arguments) {
  ServiceHandle manager, service;
  if (ErrorCode e = OpenService(name, SERVICE_START, manager, service)) return e;
  std::vector<const char*> argv;
  for (const auto& a : arguments) argv.push_back(a.c_str());
  // With no arguments a null list is passed.
  return StartServiceA(service.Get(), DWORD(argv.size()), argv.empty() ? nullptr : argv.data()) ? kSuccess
                                                                                              : LastError();
}

ErrorCode Win32ServiceManager::Stop(const std::string& name) {
  ServiceHandle manager, service;
  if (ErrorCode e = OpenService(name, SERVICE_STOP, manager, service)) return e;
  SERVICE_STATUS status{};
  // The status filled in is not used; stopping a service that is not running fails.
  return ControlService(service.Get(), SERVICE_CONTROL_STOP, &status) ? kSuccess : LastError();
}

ErrorCode Win32ServiceManager::QueryState(const std::string& name, uint32_t& state) {
  // state is zeroed first, so it reads 0 after any failure.
  state = 0;
  ServiceHandle manager, service;
  if (ErrorCode e = OpenService(name, SERVICE_QUERY_STATUS, manager, service)) return e;
  SERVICE_STATUS status{};
  if (!QueryServiceStatus(service.Get(), &status)) return LastError();
  state = status.dwCurrentState;
  return kSuccess;
}

}  // namespace qv::platform::win32
