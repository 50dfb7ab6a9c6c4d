// How the fake's accelerometer behaves, as Microsoft documents a sensor driver:
// pure functions of one slot and the time, which the COM objects apply under the lock.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <sensorsapi.h>

#include "fake_sensor_control.h"

// The state that the sensor takes by itself (ScheduleFakeSensorState), once
// LaterAfter ms passed since its first connection; `now` is a tick count.
void FakeTakeScheduledState(FakeSensorSlot *slot, DWORD now);

// The report interval a driver grants for a request: 0 asks for its default,
// and below the minimum the minimum holds. Both the default and the floor
// are the sensor's minimum interval here.
DWORD FakeGrantedInterval(DWORD asked, DWORD minimum);

// What GetData answers before any report: access denied, no data (in that
// state, or within NoDataAfterConnect ms of the connection made at
// connectTick), or S_OK.
HRESULT FakeDataAnswer(const FakeSensorSlot &slot, DWORD now, DWORD connectTick);

// A report's time stamp in FILETIME units: the clock's, but a millisecond at
// least after the last report's, for each report is a new one.
ULONGLONG FakeReportTime(ULONGLONG last, ULONGLONG clock);

// Once a report interval has passed since the last report, the driver makes a
// new one: of the next queued reading, or, with a change sensitivity of 0, of
// the same values again (a machine lying still); nothing while reports are
// stopped. TRUE when it made one, with its tick and time stamp (`clock`, in
// FILETIME units, passed through FakeReportTime).
BOOL FakeAdvanceReports(FakeSensorSlot *slot, DWORD now, ULONGLONG clock);

// One axis's entry in a change-sensitivity request.
struct FakeSensitivityAsk {
    BOOL IsAxis;        // the entry names X, Y or Z
    BOOL IsNumber;      // its value is VT_R4 or VT_R8
    double G;
};

// The change sensitivity that a request sets: the least of its axes, as a
// driver serves its most demanding client; E_INVALIDARG for an empty request,
// an entry that is no axis, or one that is not a number of g of 0 or more.
HRESULT FakeServedSensitivity(const FakeSensitivityAsk *asks, DWORD count, double *g);
