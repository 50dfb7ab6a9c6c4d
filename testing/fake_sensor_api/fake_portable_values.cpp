// The fake's property bags: IPortableDeviceValues (created by clients for
// ISensor::SetProperties, and returned with its results) and the key list.
#include "fake_sensor_server.h"

// Keeps property values and property keys in fixed arrays behind two COM interfaces. The typed
// setters wrap their argument in a temporary PROPVARIANT and pass it to ValuesSetValue, which
// stores a copy; the typed getters go through GetTyped, which fetches a copy and checks its type.
// A bag may change at any time, so a critical section guards its entries, while a key list is
// filled before its pointer is handed out and needs no lock. Both share the capacity below, and
// neither grows.
const DWORD FAKE_VALUES_CAPACITY = 24;

// Keys[i] and Values[i] form one entry, and entries 0 to Count - 1 are in use. No key occurs
// twice, because ValuesSetValue replaces the value of a key it finds. Slots from Count on own
// nothing, whatever bits they still hold.
struct FakeValues {
    IPortableDeviceValues Iface;
    LONG Refs;
    CRITICAL_SECTION Lock;
    DWORD Count;
    PROPERTYKEY Keys[FAKE_VALUES_CAPACITY];
    PROPVARIANT Values[FAKE_VALUES_CAPACITY];
};

// Both parts must match: related properties share the fmtid and differ only in pid.
static BOOL SameKey(REFPROPERTYKEY a, REFPROPERTYKEY b)
{
    return IsEqualGUID(a.fmtid, b.fmtid) && a.pid == b.pid;
}

// The cleanup given to FakeRelease in the table below. It deletes the lock and so cannot take it:
// nothing may still be using the bag.
static void ClearValues(FakeValues *values)
{
    for (DWORD i = 0; i < values->Count; i++)
        PropVariantClear(&values->Values[i]);
    DeleteCriticalSection(&values->Lock);
}

static HRESULT STDMETHODCALLTYPE ValuesGetCount(IPortableDeviceValues *This, DWORD *pcelt)
{
    if (pcelt == NULL)
        return E_POINTER;
    FakeValues *values = FakeObjectOf<FakeValues>(This);
    EnterCriticalSection(&values->Lock);
    *pcelt = values->Count;
    LeaveCriticalSection(&values->Lock);
    return S_OK;
}

// Either output may be NULL. An index holds only until the next removal, which may move the last
// entry.
static HRESULT STDMETHODCALLTYPE ValuesGetAt(IPortableDeviceValues *This, const DWORD index, PROPERTYKEY *pKey,
                                             PROPVARIANT *pValue)
{
    FakeValues *values = FakeObjectOf<FakeValues>(This);
    HRESULT hr = E_INVALIDARG;
    EnterCriticalSection(&values->Lock);
    if (index < values->Count) {
        hr = S_OK;
        if (pKey != NULL)
            *pKey = values->Keys[index];
        // A deep copy, which the caller has to release with PropVariantClear.
        if (pValue != NULL)
            hr = PropVariantCopy(pValue, &values->Values[index]);
    }
    LeaveCriticalSection(&values->Lock);
    return hr;
}

// Adds or replaces: the search stops at the key's entry or at Count. A full bag still takes a new
// value for a key it holds. With 24 entries, a key found at 5 passes the capacity test, while an
// unknown key leaves i at 24 and gets E_OUTOFMEMORY.
static HRESULT STDMETHODCALLTYPE ValuesSetValue(IPortableDeviceValues *This, REFPROPERTYKEY key,
                                                const PROPVARIANT *pValue)
{
    if (pValue == NULL)
        return E_POINTER;
    FakeValues *values = FakeObjectOf<FakeValues>(This);
    HRESULT hr = E_OUTOFMEMORY;
    EnterCriticalSection(&values->Lock);
    DWORD i = 0;
    while (i < values->Count && !SameKey(values->Keys[i], key))
        i++;
    if (i < FAKE_VALUES_CAPACITY) {
        if (i == values->Count) {
            values->Keys[i] = key;
            // The slot may hold stale bits of an entry that ValuesRemoveValue moved, so it is
            // initialised and not cleared: clearing could free memory that another entry owns.
            PropVariantInit(&values->Values[i]);
            values->Count++;
        } else {
            // Frees the old string or GUID, which the copy below would overwrite.
            PropVariantClear(&values->Values[i]);
        }
        hr = PropVariantCopy(&values->Values[i], pValue);
    }
    LeaveCriticalSection(&values->Lock);
    return hr;
}

static HRESULT STDMETHODCALLTYPE ValuesGetValue(IPortableDeviceValues *This, REFPROPERTYKEY key,
                                                PROPVARIANT *pValue)
{
    if (pValue == NULL)
        return E_POINTER;
    FakeValues *values = FakeObjectOf<FakeValues>(This);
    HRESULT hr = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    EnterCriticalSection(&values->Lock);
    // No early exit is needed, as at most one entry has the key.
    for (DWORD i = 0; i < values->Count; i++)
        if (SameKey(values->Keys[i], key))
            hr = PropVariantCopy(pValue, &values->Values[i]);
    LeaveCriticalSection(&values->Lock);
    return hr;
}

// The typed getters: the stored value when it has the type asked for.
static HRESULT GetTyped(IPortableDeviceValues *This, REFPROPERTYKEY key, VARTYPE vt, PROPVARIANT *value)
{
    PropVariantInit(value);
    HRESULT hr = ValuesGetValue(This, key, value);
    // Types are not converted: a key stored as VT_UI4 and read as VT_R4 gives DISP_E_TYPEMISMATCH.
    // The copy is freed here because the callers don't clear it on failure.
    if (SUCCEEDED(hr) && value->vt != vt) {
        PropVariantClear(value);
        hr = DISP_E_TYPEMISMATCH;
    }
    return hr;
}

static HRESULT STDMETHODCALLTYPE ValuesSetStringValue(IPortableDeviceValues *This, REFPROPERTYKEY key,
                                                      LPCWSTR Value)
{
    if (Value == NULL)
        return E_POINTER;
    PROPVARIANT value;
    PropVariantInit(&value);
    value.vt = VT_LPWSTR;
    // Borrowed for the length of the call. ValuesSetValue makes its own copy, and clearing this
    // temporary would free the caller's string.
    value.pwszVal = const_cast<LPWSTR>(Value);
    return ValuesSetValue(This, key, &value);
}

static HRESULT STDMETHODCALLTYPE ValuesGetStringValue(IPortableDeviceValues *This, REFPROPERTYKEY key,
                                                      LPWSTR *pValue)
{
    if (pValue == NULL)
        return E_POINTER;
    PROPVARIANT value;
    HRESULT hr = GetTyped(This, key, VT_LPWSTR, &value);
    // The copy's string goes to the caller, who frees it with CoTaskMemFree.
    *pValue = SUCCEEDED(hr) ? value.pwszVal : NULL;
    return hr;
}

// The numbers that a PROPVARIANT holds as they are: the field of each type.
static ULONG &UnsignedField(PROPVARIANT &value)
{
    return value.ulVal;
}

static LONG &SignedField(PROPVARIANT &value)
{
    return value.lVal;
}

static FLOAT &FloatField(PROPVARIANT &value)
{
    return value.fltVal;
}

static HRESULT &ErrorField(PROPVARIANT &value)
{
    return value.scode;
}

// One body for four types: Vt is the tag stored, and Field picks the union member that goes with
// it. LONG and HRESULT are the same C++ type, so only these two keep VT_I4 and VT_ERROR apart.
template <typename T, VARTYPE Vt, T &(*Field)(PROPVARIANT &)>
static HRESULT STDMETHODCALLTYPE ValuesSetNumber(IPortableDeviceValues *This, REFPROPERTYKEY key, const T Value)
{
    PROPVARIANT value;
    PropVariantInit(&value);
    value.vt = Vt;
    Field(value) = Value;
    return ValuesSetValue(This, key, &value);
}

template <typename T, VARTYPE Vt, T &(*Field)(PROPVARIANT &)>
static HRESULT STDMETHODCALLTYPE ValuesGetNumber(IPortableDeviceValues *This, REFPROPERTYKEY key, T *pValue)
{
    if (pValue == NULL)
        return E_POINTER;
    PROPVARIANT value;
    HRESULT hr = GetTyped(This, key, Vt, &value);
    // A number owns no memory, so nothing is cleared afterwards. On failure *pValue keeps what it
    // had.
    if (SUCCEEDED(hr))
        *pValue = Field(value);
    return hr;
}

static HRESULT STDMETHODCALLTYPE ValuesSetBoolValue(IPortableDeviceValues *This, REFPROPERTYKEY key,
                                                    const BOOL Value)
{
    PROPVARIANT value;
    PropVariantInit(&value);
    value.vt = VT_BOOL;
    // VARIANT_TRUE is -1, so the BOOL is mapped and not copied: 5 is stored as -1 and read back as
    // 1.
    value.boolVal = Value ? VARIANT_TRUE : VARIANT_FALSE;
    return ValuesSetValue(This, key, &value);
}

static HRESULT STDMETHODCALLTYPE ValuesGetBoolValue(IPortableDeviceValues *This, REFPROPERTYKEY key,
                                                    BOOL *pValue)
{
    if (pValue == NULL)
        return E_POINTER;
    PROPVARIANT value;
    HRESULT hr = GetTyped(This, key, VT_BOOL, &value);
    if (SUCCEEDED(hr))
        *pValue = value.boolVal != VARIANT_FALSE;
    return hr;
}

static HRESULT STDMETHODCALLTYPE ValuesSetGuidValue(IPortableDeviceValues *This, REFPROPERTYKEY key,
                                                    REFGUID Value)
{
    PROPVARIANT value;
    PropVariantInit(&value);
    value.vt = VT_CLSID;
    // Borrowed like the string above, so this temporary is not cleared either.
    value.puuid = const_cast<GUID *>(&Value);
    return ValuesSetValue(This, key, &value);
}

static HRESULT STDMETHODCALLTYPE ValuesGetGuidValue(IPortableDeviceValues *This, REFPROPERTYKEY key,
                                                    GUID *pValue)
{
    if (pValue == NULL)
        return E_POINTER;
    PROPVARIANT value;
    HRESULT hr = GetTyped(This, key, VT_CLSID, &value);
    if (SUCCEEDED(hr)) {
        *pValue = *value.puuid;
        // The GUID was copied out, so the block allocated for it is freed here; the string getter
        // hands its block to the caller instead.
        PropVariantClear(&value);
    }
    return hr;
}

// Fills the gap with the last entry, so the order is not kept. Removing entry 0 of 3 sets Count to
// 2 and moves entry 2 to place 0.
static HRESULT STDMETHODCALLTYPE ValuesRemoveValue(IPortableDeviceValues *This, REFPROPERTYKEY key)
{
    FakeValues *values = FakeObjectOf<FakeValues>(This);
    HRESULT hr = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    EnterCriticalSection(&values->Lock);
    for (DWORD i = 0; i < values->Count; i++) {
        if (SameKey(values->Keys[i], key)) {
            PropVariantClear(&values->Values[i]);
            values->Count--;
            values->Keys[i] = values->Keys[values->Count];
            // A plain struct copy that moves ownership: the old slot keeps the same pointer but
            // now lies beyond Count, where nothing clears it.
            values->Values[i] = values->Values[values->Count];
            hr = S_OK;
            break;
        }
    }
    LeaveCriticalSection(&values->Lock);
    return hr;
}

static HRESULT STDMETHODCALLTYPE ValuesClear(IPortableDeviceValues *This)
{
    FakeValues *values = FakeObjectOf<FakeValues>(This);
    EnterCriticalSection(&values->Lock);
    for (DWORD i = 0; i < values->Count; i++)
        PropVariantClear(&values->Values[i]);
    // Clearing the values alone would leave their keys listed with VT_EMPTY.
    values->Count = 0;
    LeaveCriticalSection(&values->Lock);
    return S_OK;
}

typedef IPortableDeviceValues Values;

// In the order of the SDK's IPortableDeviceValuesVtbl; the values of nested
// collections, buffers, keys and property stores are left out.
static const IPortableDeviceValuesVtbl ValuesVtbl = {
    FakeQueryInterface<FakeValues, IID_IPortableDeviceValues>,
    FakeAddRef<FakeValues>,
    FakeRelease<FakeValues, ClearValues>,
    ValuesGetCount,
    ValuesGetAt,
    ValuesSetValue,
    ValuesGetValue,
    ValuesSetStringValue,
    ValuesGetStringValue,
    ValuesSetNumber<ULONG, VT_UI4, UnsignedField>,                          // SetUnsignedIntegerValue
    ValuesGetNumber<ULONG, VT_UI4, UnsignedField>,                          // GetUnsignedIntegerValue
    ValuesSetNumber<LONG, VT_I4, SignedField>,                              // SetSignedIntegerValue
    ValuesGetNumber<LONG, VT_I4, SignedField>,                              // GetSignedIntegerValue
    FakeNotImplemented<Values, REFPROPERTYKEY, ULONGLONG>,            // SetUnsignedLargeIntegerValue
    FakeNotImplemented<Values, REFPROPERTYKEY, ULONGLONG *>,                // GetUnsignedLargeIntegerValue
    FakeNotImplemented<Values, REFPROPERTYKEY, LONGLONG>,             // SetSignedLargeIntegerValue
    FakeNotImplemented<Values, REFPROPERTYKEY, LONGLONG *>,                 // GetSignedLargeIntegerValue
    ValuesSetNumber<FLOAT, VT_R4, FloatField>,                              // SetFloatValue
    ValuesGetNumber<FLOAT, VT_R4, FloatField>,                              // GetFloatValue
    ValuesSetNumber<HRESULT, VT_ERROR, ErrorField>,                         // SetErrorValue
    ValuesGetNumber<HRESULT, VT_ERROR, ErrorField>,                         // GetErrorValue
    FakeNotImplemented<Values, REFPROPERTYKEY, REFPROPERTYKEY>,             // SetKeyValue
    FakeNotImplemented<Values, REFPROPERTYKEY, PROPERTYKEY *>,              // GetKeyValue
    ValuesSetBoolValue,
    ValuesGetBoolValue,
    FakeNotImplemented<Values, REFPROPERTYKEY, IUnknown *>,                 // SetIUnknownValue
    FakeNotImplemented<Values, REFPROPERTYKEY, IUnknown **>,                // GetIUnknownValue
    ValuesSetGuidValue,
    ValuesGetGuidValue,
    FakeNotImplemented<Values, REFPROPERTYKEY, BYTE *, DWORD>,              // SetBufferValue
    FakeNotImplemented<Values, REFPROPERTYKEY, BYTE **, DWORD *>,           // GetBufferValue
    FakeNotImplemented<Values, REFPROPERTYKEY, IPortableDeviceValues *>,
    FakeNotImplemented<Values, REFPROPERTYKEY, IPortableDeviceValues **>,
    FakeNotImplemented<Values, REFPROPERTYKEY, IPortableDevicePropVariantCollection *>,
    FakeNotImplemented<Values, REFPROPERTYKEY, IPortableDevicePropVariantCollection **>,
    FakeNotImplemented<Values, REFPROPERTYKEY, IPortableDeviceKeyCollection *>,
    FakeNotImplemented<Values, REFPROPERTYKEY, IPortableDeviceKeyCollection **>,
    FakeNotImplemented<Values, REFPROPERTYKEY, IPortableDeviceValuesCollection *>,
    FakeNotImplemented<Values, REFPROPERTYKEY, IPortableDeviceValuesCollection **>,
    ValuesRemoveValue,
    FakeNotImplemented<Values, IPropertyStore *>,                           // CopyValuesFromPropertyStore
    FakeNotImplemented<Values, IPropertyStore *>,                           // CopyValuesToPropertyStore
    ValuesClear,
};

HRESULT CreateFakePortableValues(REFIID riid, void **ppv)
{
    FakeValues *values = NewFakeObject<FakeValues>(&ValuesVtbl);
    if (values == NULL)
        return E_OUTOFMEMORY;
    // Has to come before the Release below, which may run ClearValues and delete the lock.
    InitializeCriticalSection(&values->Lock);
    HRESULT hr = IPortableDeviceValues_QueryInterface(&values->Iface, riid, ppv);
    // Drops the creation's own reference. After a successful QueryInterface the caller's reference
    // keeps the bag alive; after a refused riid nothing does, and the bag is freed.
    IPortableDeviceValues_Release(&values->Iface);
    return hr;
}

// The key list (ISensor::GetSupportedDataFields): fixed once made.
struct FakeKeys {
    IPortableDeviceKeyCollection Iface;
    LONG Refs;
    DWORD Count;
    PROPERTYKEY Keys[FAKE_VALUES_CAPACITY];
};

// Needs no lock, since Count and Keys are written only in CreateFakeKeyCollection, before a client
// has the pointer.
static HRESULT STDMETHODCALLTYPE KeysGetCount(IPortableDeviceKeyCollection *This, DWORD *pcElems)
{
    return FakeAnswer(pcElems, FakeObjectOf<FakeKeys>(This)->Count);
}

static HRESULT STDMETHODCALLTYPE KeysGetAt(IPortableDeviceKeyCollection *This, const DWORD dwIndex,
                                           PROPERTYKEY *pKey)
{
    if (pKey == NULL)
        return E_POINTER;
    if (dwIndex >= FakeObjectOf<FakeKeys>(This)->Count)
        return E_INVALIDARG;
    *pKey = FakeObjectOf<FakeKeys>(This)->Keys[dwIndex];
    return S_OK;
}

// The entries go by position, so the stubs must stay to hold the places of the methods that would
// change the list.
static const IPortableDeviceKeyCollectionVtbl KeysVtbl = {
    FakeQueryInterface<FakeKeys, IID_IPortableDeviceKeyCollection>,
    FakeAddRef<FakeKeys>,
    FakeRelease<FakeKeys>,
    KeysGetCount,
    KeysGetAt,
    FakeNotImplemented<IPortableDeviceKeyCollection, REFPROPERTYKEY>,       // Add
    FakeNotImplemented<IPortableDeviceKeyCollection>,                       // Clear
    FakeNotImplemented<IPortableDeviceKeyCollection, DWORD>,          // RemoveAt
};

// Copies the keys, so the caller's array need not outlive the call. A count of 24 just fits; 25 is
// refused before anything is allocated, with *ppKeys already NULL.
HRESULT CreateFakeKeyCollection(const PROPERTYKEY *keys, DWORD count, IPortableDeviceKeyCollection **ppKeys)
{
    if (ppKeys == NULL)
        return E_POINTER;
    *ppKeys = NULL;
    if (count > FAKE_VALUES_CAPACITY)
        return E_INVALIDARG;
    FakeKeys *collection = NewFakeObject<FakeKeys>(&KeysVtbl);
    if (collection == NULL)
        return E_OUTOFMEMORY;
    collection->Count = count;
    for (DWORD i = 0; i < count; i++)
        collection->Keys[i] = keys[i];
    *ppKeys = &collection->Iface;
    // The creation's reference passes to the caller, hence no Release here.
    return S_OK;
}
