/*
 * Runs the real service manager end to end. It uses a service name made unique by the process id
 * and first checks that the name is unknown. It then creates the service and checks that a second
 * create is refused and that the new service is stopped. Next it reads the Services registry key
 * to confirm the image path and start type were stored as given, and finally it deletes the
 * service. Without the right to create services the test is skipped.
 */
#include "platform/win32/win32_service_manager.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/win32/win32_platform.h"

namespace qv::platform::win32 {
namespace {

// The service manager (wine has one): a service is created with its settings as the
// system keeps them, queried, refused a second time, and deleted.
TEST(Win32ServiceManagerTest, CreatesQueriesAndDeletesAService) {
  Win32ServiceManager scm;
  // Including the process id keeps two concurrent runs from colliding.
  const std::string name = "QvTestService" + std::to_string(GetCurrentProcessId());
  uint32_t state = 0;
  EXPECT_EQ(scm.QueryState(name, state), kErrorServiceDoesNotExist);
  EXPECT_EQ(scm.Delete(name), kErrorServiceDoesNotExist);

  ServiceDefinition d;
  d.name = name;
  d.displayName = "Quorvane Test Service";
  d.type = service::kOwnProcess;
  d.startType = service::kDemandStart;
  d.errorControl = service::kErrorNormal;
  // The quoted path with a space and a trailing argument must come back exactly as given.
  d.binaryPath = "\"C:\\Program Files\\Quorvane Test\\service.exe\" -run";
  // The length 7 keeps both trailing zeros: one ends the name and one ends the list.
  d.dependencies = std::string("RpcSs\0\0", 7);
  ErrorCode created = scm.Create(d);
  if (created == kErrorAccessDenied) GTEST_SKIP() << "the test runs without the right to create services";
  ASSERT_EQ(created, kSuccess);
  EXPECT_EQ(scm.Create(d), kErrorServiceExists);
  EXPECT_EQ(scm.QueryState(name, state), kSuccess);
  EXPECT_EQ(state, service::kStopped);
  // A freshly created service has not started, so stopping it is refused.
  EXPECT_EQ(scm.Stop(name), kErrorServiceNotActive);

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, ("SYSTEM\\CurrentControlSet\\Services\\" + name).c_str(), 0, KEY_READ,
                          &key),
            ERROR_SUCCESS);
  char image[MAX_PATH] = "";
  // The size is in bytes; the buffer holds MAX_PATH characters.
  DWORD size = sizeof image;
  EXPECT_EQ(RegQueryValueExA(key, "ImagePath", nullptr, nullptr, reinterpret_cast<BYTE*>(image), &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(image, d.binaryPath.c_str());
  DWORD start = 0;
  size = sizeof start;
  EXPECT_EQ(RegQueryValueExA(key, "Start", nullptr, nullptr, reinterpret_cast<BYTE*>(&start), &size), ERROR_SUCCESS);
  EXPECT_EQ(start, service::kDemandStart);
  RegCloseKey(key);

  EXPECT_EQ(scm.Delete(name), kSuccess);
  EXPECT_EQ(scm.QueryState(name, state), kErrorServiceDoesNotExist);
}

}  // namespace
}  // namespace qv::platform::win32
