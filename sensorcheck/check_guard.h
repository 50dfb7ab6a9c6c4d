// The guard around every call into the library: a watchdog for a call that
// does not return, a report for one that crashes, memory it may not overrun.
#pragma once

#include "../bridges/common/bridge_interface.h"
#include "check_description.h"
#include "messages.h"
#include "sensorcheck.h"

// Sets up the crash report and starts the watchdog; before the first call.
void StartGuard(void);

// Around a call into the library: what the main thread does in there, and the
// bridge's words for the advice should it not return or crash (NULL for none).
void Enter(MessageKey what, const BridgeWords *words);
void Leave(void);

// LoadLibraryW and FreeLibrary of the fixed path, guarded; the first keeps
// the system's error for GetLastError.
HMODULE LoadTheLibrary(void);
void ReleaseTheLibrary(HMODULE hDll);

// The bridge's description into szText (BRIDGE_DESCRIPTION_LENGTH units),
// always terminated whatever the count it returns. The library writes into a
// buffer of that length that ends where memory it may not touch begins: a
// description that runs past it faults inside the call, which ends the check
// with CHECK_CRASHES and says so.
void Describe(PFN_TAMBRILO_SENSOR_DESCRIBE describe, LPWSTR szText);

// One guarded sample call; *overran when the library wrote past the record.
LONG TakeOneSample(PFN_GET_ACCELEROMETER_DATA sample, SensorRecord *record, const BridgeWords *words,
                   BOOL *overran);
