// The fake Windows Sensor API registered for the test program's lifetime, so
// that no registration outlives the test run that made it.
#include "support/fake_sensor_support.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {
class UnregisterFakeSensorApiAtEnd : public ::testing::Environment {
public:
    void TearDown() override { UnregisterFakeSensorApi(); }
};
const ::testing::Environment *const unregisterAtEnd =
    ::testing::AddGlobalTestEnvironment(new UnregisterFakeSensorApiAtEnd);
}  // namespace

bool UseFakeSensorApi()
{
    ResetFakeSensorApi();
    return RegisterFakeSensorApi(BesideThisProgram(L"FakeSensorApi.dll").c_str()) != FALSE;
}
