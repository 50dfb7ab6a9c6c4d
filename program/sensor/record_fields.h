// The record's eight fields as data: their names, formats and order, and the
// one way each is read as a number, for the readout, the trace and the check.
#pragma once

#include "sensor_library.h"

// In the record's order.
enum RecordField {
    FIELD_PRESENT_STATE,
    FIELD_RAW_X,
    FIELD_RAW_Y,
    FIELD_ACCEL_X,
    FIELD_ACCEL_Y,
    FIELD_TEMPERATURE,
    FIELD_ZERO_G_X,
    FIELD_ZERO_G_Y,
    RECORD_FIELD_COUNT
};

// How a field's bytes become a 32-bit number: all 32 bits as they are, shown
// as signed; 16 bits zero-extended; 8 bits sign-extended.
enum FieldFormat { FORMAT_SIGNED_32, FORMAT_UNSIGNED_16, FORMAT_SIGNED_8 };

struct RecordFieldInfo {
    const char *Name;       // the member's name, as the library's labels spell it
    size_t Offset;
    FieldFormat Format;
};

inline constexpr RecordFieldInfo RecordFields[RECORD_FIELD_COUNT] = {
    {"PresentState", offsetof(SensorRecord, PresentState), FORMAT_SIGNED_32},
    {"LatestRawAccelDataX", offsetof(SensorRecord, LatestRawAccelDataX), FORMAT_UNSIGNED_16},
    {"LatestRawAccelDataY", offsetof(SensorRecord, LatestRawAccelDataY), FORMAT_UNSIGNED_16},
    {"LatestAccelDataX", offsetof(SensorRecord, LatestAccelDataX), FORMAT_UNSIGNED_16},
    {"LatestAccelDataY", offsetof(SensorRecord, LatestAccelDataY), FORMAT_UNSIGNED_16},
    {"Temperature", offsetof(SensorRecord, Temperature), FORMAT_SIGNED_8},
    {"LatestZeroG_X", offsetof(SensorRecord, LatestZeroG_X), FORMAT_UNSIGNED_16},
    {"LatestZeroG_Y", offsetof(SensorRecord, LatestZeroG_Y), FORMAT_UNSIGNED_16},
};

inline LONG RecordFieldValue(const SensorRecord *record, RecordField field)
{
    const BYTE *at = reinterpret_cast<const BYTE *>(record) + RecordFields[field].Offset;
    switch (RecordFields[field].Format) {
    case FORMAT_UNSIGNED_16: return *reinterpret_cast<const WORD *>(at);
    case FORMAT_SIGNED_8: return *reinterpret_cast<const signed char *>(at);
    default: return *reinterpret_cast<const LONG *>(at);
    }
}

// Every field's number, in the record's order.
inline void RecordFieldValues(const SensorRecord *record, LONG values[RECORD_FIELD_COUNT])
{
    for (int field = 0; field < RECORD_FIELD_COUNT; field++)
        values[field] = RecordFieldValue(record, static_cast<RecordField>(field));
}

// The numbers that a field's format holds.
inline void RecordFieldRange(RecordField field, LONG *low, LONG *high)
{
    switch (RecordFields[field].Format) {
    case FORMAT_UNSIGNED_16: *low = 0; *high = 0xFFFF; break;
    case FORMAT_SIGNED_8: *low = -128; *high = 127; break;
    default: *low = -2147483647L - 1; *high = 2147483647L; break;
    }
}

// Sets a field to a number within its range.
inline void SetRecordField(SensorRecord *record, RecordField field, LONG value)
{
    BYTE *at = reinterpret_cast<BYTE *>(record) + RecordFields[field].Offset;
    switch (RecordFields[field].Format) {
    case FORMAT_UNSIGNED_16: *reinterpret_cast<WORD *>(at) = static_cast<WORD>(value); break;
    case FORMAT_SIGNED_8: *reinterpret_cast<signed char *>(at) = static_cast<signed char>(value); break;
    default: *reinterpret_cast<LONG *>(at) = value; break;
    }
}

// The field's name, or the empty text for a number that names none.
inline const char *RecordFieldName(DWORD field)
{
    return field < RECORD_FIELD_COUNT ? RecordFields[field].Name : "";
}
