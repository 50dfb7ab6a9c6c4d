// The fake's ISensorDataReport: one report of an accelerometer, its time stamp
// and its values of g as the driver types them.
#include "fake_sensor_server.h"

const PROPERTYKEY *const FakeDataFields[FAKE_DATA_FIELD_COUNT] = {
    &SENSOR_DATA_TYPE_TIMESTAMP,
    &SENSOR_DATA_TYPE_ACCELERATION_X_G,
    &SENSOR_DATA_TYPE_ACCELERATION_Y_G,
    &SENSOR_DATA_TYPE_ACCELERATION_Z_G,
};

struct FakeReport {
    ISensorDataReport Iface;
    LONG Refs;
    FakeSensorReading Reading;
    SYSTEMTIME Timestamp;
};

static HRESULT STDMETHODCALLTYPE ReportGetTimestamp(ISensorDataReport *This, SYSTEMTIME *pTimeStamp)
{
    return FakeAnswer(pTimeStamp, FakeObjectOf<FakeReport>(This)->Timestamp);
}

static void AxisValue(double g, VARTYPE type, PROPVARIANT *value)
{
    if (type == VT_R4) {
        value->vt = VT_R4;
        value->fltVal = static_cast<float>(g);
    } else if (type == VT_R8) {
        value->vt = VT_R8;
        value->dblVal = g;
    }
}

static HRESULT ReportValue(FakeReport *report, REFPROPERTYKEY key, PROPVARIANT *value)
{
    PropVariantInit(value);
    const FakeSensorReading &r = report->Reading;
    if (FakeIsKey(key, SENSOR_DATA_TYPE_ACCELERATION_X_G))
        AxisValue(r.X, r.Type, value);
    else if (FakeIsKey(key, SENSOR_DATA_TYPE_ACCELERATION_Y_G))
        AxisValue(r.Y, r.Type, value);
    else if (FakeIsKey(key, SENSOR_DATA_TYPE_ACCELERATION_Z_G))
        AxisValue(r.Z, r.Type, value);
    else if (FakeIsKey(key, SENSOR_DATA_TYPE_TIMESTAMP) && SystemTimeToFileTime(&report->Timestamp, &value->filetime))
        value->vt = VT_FILETIME;
    else
        return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE ReportGetSensorValue(ISensorDataReport *This, REFPROPERTYKEY pKey,
                                                      PROPVARIANT *pValue)
{
    if (pValue == NULL)
        return E_POINTER;
    PropVariantInit(pValue);
    HRESULT failure = FakeFailure(FAKE_CALL_GET_VALUE);
    if (FAILED(failure))
        return failure;
    return ReportValue(FakeObjectOf<FakeReport>(This), pKey, pValue);
}

static HRESULT STDMETHODCALLTYPE ReportGetSensorValues(ISensorDataReport *This, IPortableDeviceKeyCollection *pKeys,
                                                       IPortableDeviceValues **ppValues)
{
    if (ppValues == NULL)
        return E_POINTER;
    *ppValues = NULL;
    DWORD count = FAKE_DATA_FIELD_COUNT;
    if (pKeys != NULL && FAILED(IPortableDeviceKeyCollection_GetCount(pKeys, &count)))
        return E_INVALIDARG;
    IPortableDeviceValues *values;
    HRESULT hr = CreateFakePortableValues(IID_IPortableDeviceValues, reinterpret_cast<void **>(&values));
    if (FAILED(hr))
        return hr;
    for (DWORD i = 0; i < count; i++) {
        PROPERTYKEY key = *FakeDataFields[i < FAKE_DATA_FIELD_COUNT ? i : 0];
        PROPVARIANT value;
        if (pKeys != NULL && FAILED(IPortableDeviceKeyCollection_GetAt(pKeys, i, &key)))
            continue;
        if (SUCCEEDED(ReportValue(FakeObjectOf<FakeReport>(This), key, &value)))
            IPortableDeviceValues_SetValue(values, key, &value);
        PropVariantClear(&value);
    }
    *ppValues = values;
    return S_OK;
}

static const ISensorDataReportVtbl ReportVtbl = {
    FakeQueryInterface<FakeReport, IID_ISensorDataReport>,
    FakeAddRef<FakeReport>,
    FakeRelease<FakeReport>,
    ReportGetTimestamp,
    ReportGetSensorValue,
    ReportGetSensorValues,
};

HRESULT CreateFakeDataReport(const FakeSensorReading *reading, const FILETIME *time, ISensorDataReport **ppReport)
{
    FakeReport *report = NewFakeObject<FakeReport>(&ReportVtbl);
    if (report == NULL)
        return E_OUTOFMEMORY;
    report->Reading = *reading;
    FileTimeToSystemTime(time, &report->Timestamp);
    *ppReport = &report->Iface;
    return S_OK;
}
