/*
 * Checks the simulated service manager through the platform's interface. It covers the registry
 * values a created service leaves, the error codes through create, start, stop and delete, and
 * that a user without elevation creates nothing. Values are read back straight from the simulated
 * registry.
 */
#include "platform/sim/sim_service_manager.h"

#include <gtest/gtest.h>

#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_test_root.h"

namespace qv::platform::sim {
namespace {

class SimServiceManagerTest : public ::testing::Test {
 protected:
  // Returns a default RegValue when the read fails, after a failed expectation that names the
  // value.
  RegValue Value(const std::string& service, const std::string& name) {
    RegValue v;
    EXPECT_EQ(sim_.Reg().ReadValue(RegRoot::LocalMachine, std::string(kServicesKey) + "\\" + service, name, v,
                                   RegView::Default),
              kSuccess)
        << name;
    return v;
  }
  ServiceDefinition Definition(const std::string& name) {
    ServiceDefinition d;
    d.name = name;
    d.displayName = "Photo Indexer";
    // Two flags are set, so Type must hold their OR.
    d.type = service::kOwnProcess | service::kInteractive;
    d.startType = service::kAutoStart;
    d.errorControl = service::kErrorSevere;
    // The quoted path contains a blank, so Start must take the program from inside the quotes.
    d.binaryPath = "\"C:\\Program Files\\Photo\\indexer.exe\" -service";
    // The explicit length keeps the embedded NULs that a const char* constructor would stop at;
    // the list mixes two services with one "+" group.
    d.dependencies = std::string("RpcSs\0+NetworkProvider\0Tcpip\0\0", 31);
    return d;
  }

  testing::TempRoot root_;
  SimPlatform sim_{root_.Path()};
  ServiceManager& scm_ = sim_.Services();
};

// A service is kept in the registry as Windows keeps it.
TEST_F(SimServiceManagerTest, CreatesTheServiceKeyAsWindowsKeepsIt) {
  ASSERT_EQ(scm_.Create(Definition("PhotoIdx")), kSuccess);
  // The raw numbers that the definition's constants are expected to map to.
  EXPECT_EQ(Value("PhotoIdx", "Type").AsDword(), 0x110u);
  EXPECT_EQ(Value("PhotoIdx", "Start").AsDword(), 2u);
  EXPECT_EQ(Value("PhotoIdx", "ErrorControl").AsDword(), 2u);
  RegValue image = Value("PhotoIdx", "ImagePath");
  EXPECT_EQ(image.type, regtype::kExpandSz);
  EXPECT_EQ(image.AsString(), "\"C:\\Program Files\\Photo\\indexer.exe\" -service");
  EXPECT_EQ(Value("PhotoIdx", "DisplayName").AsString(), "Photo Indexer");
  // An empty account becomes LocalSystem.
  EXPECT_EQ(Value("PhotoIdx", "ObjectName").AsString(), "LocalSystem");
  RegValue services = Value("PhotoIdx", "DependOnService");
  EXPECT_EQ(services.type, regtype::kMultiSz);
  // The group is taken out of the service list, and both lists end in a double NUL.
  EXPECT_EQ(services.data, std::string("RpcSs\0Tcpip\0\0", 13));
  EXPECT_EQ(Value("PhotoIdx", "DependOnGroup").data, std::string("NetworkProvider\0\0", 17));
  // The name lookup ignores case.
  EXPECT_EQ(scm_.Create(Definition("photoidx")), kErrorServiceExists);
}

// The error codes of the service manager through a service's life.
TEST_F(SimServiceManagerTest, StartsStopsAndDeletesWithTheSystemsErrors) {
  uint32_t state = 0;
  EXPECT_EQ(scm_.QueryState("Missing", state), kErrorServiceDoesNotExist);
  EXPECT_EQ(scm_.Start("Missing", {}), kErrorServiceDoesNotExist);
  EXPECT_EQ(scm_.Stop("Missing"), kErrorServiceDoesNotExist);
  EXPECT_EQ(scm_.Delete("Missing"), kErrorServiceDoesNotExist);

  ASSERT_EQ(scm_.Create(Definition("PhotoIdx")), kSuccess);
  EXPECT_EQ(scm_.QueryState("PhotoIdx", state), kSuccess);
  EXPECT_EQ(state, service::kStopped);
  EXPECT_EQ(scm_.Stop("PhotoIdx"), kErrorServiceNotActive);
  EXPECT_EQ(scm_.Start("PhotoIdx", {}), kErrorFileNotFound);  // its program is not there yet
  ASSERT_EQ(sim_.Files().CreateFolderTree("C:\\Program Files\\Photo"), kSuccess);
  ASSERT_EQ(sim_.Files().WriteWholeFile("C:\\Program Files\\Photo\\indexer.exe", "MZ"), kSuccess);
  // Once the program file exists, the same service starts.
  EXPECT_EQ(scm_.Start("PhotoIdx", {"-fast"}), kSuccess);
  EXPECT_EQ(sim_.SimServices().StartArguments("PhotoIdx"), std::vector<std::string>{"-fast"});
  EXPECT_EQ(scm_.Start("PhotoIdx", {}), kErrorServiceAlreadyRunning);
  EXPECT_EQ(scm_.QueryState("PhotoIdx", state), kSuccess);
  EXPECT_EQ(state, service::kRunning);

  // A running service is only marked; it goes when it stops.
  EXPECT_EQ(scm_.Delete("PhotoIdx"), kSuccess);
  // The name stays taken while the marked service runs.
  EXPECT_EQ(scm_.Create(Definition("PhotoIdx")), kErrorServiceMarkedForDelete);
  EXPECT_EQ(scm_.Stop("PhotoIdx"), kSuccess);
  EXPECT_EQ(scm_.QueryState("PhotoIdx", state), kErrorServiceDoesNotExist);

  ServiceDefinition disabled = Definition("Off");
  disabled.startType = service::kDisabled;
  ASSERT_EQ(scm_.Create(disabled), kSuccess);
  EXPECT_EQ(scm_.Start("Off", {}), kErrorServiceDisabled);
  // A stopped service goes at once, together with its key.
  EXPECT_EQ(scm_.Delete("Off"), kSuccess);
  EXPECT_FALSE(sim_.Reg().KeyExists(RegRoot::LocalMachine, std::string(kServicesKey) + "\\Off", RegView::Default));
}

// Without the rights of an administrator nothing is created; a failed create leaves no key.
TEST_F(SimServiceManagerTest, AUserWithoutRightsIsDenied) {
  OsProfile user = profiles::Default();
  user.elevated = false;
  // The registry rules deny writes below the local machine root to a user without elevation, so
  // CreateKey fails and no value is written.
  sim_.SetProfile(user);
  EXPECT_EQ(scm_.Create(Definition("PhotoIdx")), kErrorAccessDenied);
  EXPECT_FALSE(sim_.Reg().KeyExists(RegRoot::LocalMachine, std::string(kServicesKey) + "\\PhotoIdx", RegView::Default));
}

}  // namespace
}  // namespace qv::platform::sim
