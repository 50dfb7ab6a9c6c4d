// How the fake's accelerometer behaves: scheduled states, granted intervals,
// GetData's answers, reports and their time stamps, the change sensitivity served.
#include "fake_sensor_model.h"

void FakeTakeScheduledState(FakeSensorSlot *slot, DWORD now)
{
    if (slot->LaterPending && slot->Connections != 0 && now - slot->FirstConnectTick >= slot->LaterAfter) {
        slot->State = slot->LaterState;
        slot->LaterPending = 0;
    }
}

DWORD FakeGrantedInterval(DWORD asked, DWORD minimum)
{
    return asked == 0 || asked < minimum ? minimum : asked;
}

HRESULT FakeDataAnswer(const FakeSensorSlot &slot, DWORD now, DWORD connectTick)
{
    if (slot.State == SENSOR_STATE_ACCESS_DENIED)
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    if (slot.State == SENSOR_STATE_NO_DATA || now - connectTick < slot.NoDataAfterConnect)
        return HRESULT_FROM_WIN32(ERROR_NO_DATA);
    return S_OK;
}

ULONGLONG FakeReportTime(ULONGLONG last, ULONGLONG clock)
{
    const ULONGLONG MILLISECOND = 10000;
    return clock < last + MILLISECOND ? last + MILLISECOND : clock;
}

BOOL FakeAdvanceReports(FakeSensorSlot *slot, DWORD now, ULONGLONG clock)
{
    if (slot->ReportsStopped || now - slot->LatestTick < slot->CurrentInterval)
        return FALSE;
    if (slot->Tail != slot->Head) {
        slot->Latest = slot->Queue[slot->Head % FAKE_SENSOR_QUEUE_LENGTH];
        slot->Head++;
        slot->ReportsTaken++;
    } else if (slot->Sensitivity != 0.0) {
        return FALSE;
    }
    ULARGE_INTEGER last, time;
    last.LowPart = slot->LatestTime.dwLowDateTime;
    last.HighPart = slot->LatestTime.dwHighDateTime;
    time.QuadPart = FakeReportTime(last.QuadPart, clock);
    slot->LatestTime.dwLowDateTime = time.LowPart;
    slot->LatestTime.dwHighDateTime = time.HighPart;
    slot->LatestTick = now;
    return TRUE;
}

HRESULT FakeServedSensitivity(const FakeSensitivityAsk *asks, DWORD count, double *g)
{
    *g = FAKE_SENSOR_DEFAULT_SENSITIVITY;
    if (count == 0)
        return E_INVALIDARG;
    for (DWORD i = 0; i < count; i++) {
        // A NaN is no number of g: !(G >= 0) refuses it with the negatives.
        if (!asks[i].IsAxis || !asks[i].IsNumber || !(asks[i].G >= 0.0))
            return E_INVALIDARG;
        if (i == 0 || asks[i].G < *g)
            *g = asks[i].G;
    }
    return S_OK;
}
