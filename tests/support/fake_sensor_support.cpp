// The fake Windows Sensor API registered for the test program's lifetime, so
// that no registration outlives the test run that made it.
#include "support/fake_sensor_support.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {
// Only a program that registered it removes it: another test program may be
// using it meanwhile otherwise.
bool registered;

class UnregisterFakeSensorApiAtEnd : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (registered)
            UnregisterFakeSensorApi();
    }
};
const ::testing::Environment *const unregisterAtEnd =
    ::testing::AddGlobalTestEnvironment(new UnregisterFakeSensorApiAtEnd);
}  // namespace

bool FakeSensorApiAllowed()
{
    return RunningUnderWine();
}

bool UseFakeSensorApi()
{
    if (!FakeSensorApiAllowed())
        return false;
    ResetFakeSensorApi();
    registered = true;
    return RegisterFakeSensorApi(BesideThisProgram(L"FakeSensorApi.dll").c_str()) != FALSE;
}
