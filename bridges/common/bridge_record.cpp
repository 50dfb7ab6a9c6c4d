// The 20-byte record built from the source's readings: counts on the classic
// sensors' scale, the 40 ms average, zero-g, clamping, and the motion state.
#include "bridge_record.h"

#include <math.h>

// Shorter steps than this do not make a speed: two readings taken in the same
// millisecond would otherwise make an unbounded one.
static const double SHORTEST_STEP_S = 0.005;

static double ToRelativeCounts(double value, BridgeUnit unit)
{
    return unit == BRIDGE_UNIT_G ? value * BRIDGE_COUNTS_PER_G : value - BRIDGE_ZERO_G_COUNTS;
}

void MapBridgeReading(const BridgeReading *reading, BridgeUnit unit, const BridgeAxes *axes,
                      BridgeMapped *mapped)
{
    double value[2];
    double rest[2];
    for (int axis = 0; axis < 2; axis++) {
        int source = axes->Source[axis];
        value[axis] = axes->Sign[axis] * ToRelativeCounts(reading->Value[source], unit);
        // The machine's vertical axis has no rest of its own; neither has a
        // source without calibration.
        rest[axis] = reading->HasRest && source < 2
                         ? axes->Sign[axis] * ToRelativeCounts(reading->Rest[source], unit)
                         : 0.0;
    }
    mapped->X = value[0];
    mapped->Y = value[1];
    mapped->RestX = rest[0];
    mapped->RestY = rest[1];
    mapped->HasTemperature = reading->HasTemperature;
    mapped->Temperature = reading->Temperature;
}

void ResetBridgeRecord(BridgeRecordState *state)
{
    ZeroMemory(state, sizeof(*state));
}

WORD ClampToWord(double value)
{
    // Written so that a NaN lands on 0.
    if (!(value > 0.0))
        return 0;
    if (value >= 65535.0)
        return 65535;
    return static_cast<WORD>(floor(value + 0.5));
}

signed char ClampToTemperature(double value)
{
    if (value != value)
        return BRIDGE_FALLBACK_TEMPERATURE;
    if (value <= -128.0)
        return -128;
    if (value >= 127.0)
        return 127;
    return static_cast<signed char>(floor(value + 0.5));
}

static void UpdateMotion(BridgeRecordState *state, DWORD stamp, double averageX, double averageY)
{
    if (state->Count > 1) {
        double step = (stamp - state->LastStamp) / 1000.0;
        if (step < SHORTEST_STEP_S)
            step = SHORTEST_STEP_S;
        double velocityX = (averageX - state->LastAverageX) / step;
        double velocityY = (averageY - state->LastAverageY) / step;
        // The first speed has no earlier one to change from.
        double accelerationX = state->Count > 2 ? (velocityX - state->LastVelocityX) / step : 0.0;
        double accelerationY = state->Count > 2 ? (velocityY - state->LastVelocityY) / step : 0.0;
        if (fabs(velocityX) > BRIDGE_VELOCITY_THRESHOLD || fabs(velocityY) > BRIDGE_VELOCITY_THRESHOLD ||
            fabs(accelerationX) > BRIDGE_ACCELERATION_THRESHOLD ||
            fabs(accelerationY) > BRIDGE_ACCELERATION_THRESHOLD) {
            state->Moving = TRUE;
            state->LastMotion = stamp;
        }
        state->LastVelocityX = velocityX;
        state->LastVelocityY = velocityY;
    }
    if (state->Moving && stamp - state->LastMotion >= BRIDGE_MOTION_HOLD_MS)
        state->Moving = FALSE;
    state->LastAverageX = averageX;
    state->LastAverageY = averageY;
    state->LastStamp = stamp;
}

void AddBridgeReading(BridgeRecordState *state, DWORD stamp, const BridgeMapped *reading,
                      SensorRecord *record)
{
    BridgeRecent *newest = &state->Recent[state->Count % BRIDGE_RECENT_LENGTH];
    newest->Stamp = stamp;
    newest->X = reading->X;
    newest->Y = reading->Y;
    state->Count++;

    double sumX = 0.0;
    double sumY = 0.0;
    DWORD taken = 0;
    DWORD kept = state->Count < BRIDGE_RECENT_LENGTH ? state->Count : BRIDGE_RECENT_LENGTH;
    for (DWORD back = 0; back < kept; back++) {
        const BridgeRecent *recent = &state->Recent[(state->Count - 1 - back) % BRIDGE_RECENT_LENGTH];
        // The newest always counts; older ones while inside the window.
        if (back > 0 && stamp - recent->Stamp >= BRIDGE_AVERAGE_MS)
            break;
        sumX += recent->X;
        sumY += recent->Y;
        taken++;
    }
    double averageX = sumX / taken;
    double averageY = sumY / taken;
    UpdateMotion(state, stamp, averageX, averageY);

    ZeroMemory(record, sizeof(*record));
    record->PresentState = state->Moving ? 1 : 0;
    record->LatestRawAccelDataX = ClampToWord(BRIDGE_ZERO_G_COUNTS + reading->X);
    record->LatestRawAccelDataY = ClampToWord(BRIDGE_ZERO_G_COUNTS + reading->Y);
    record->LatestAccelDataX = ClampToWord(BRIDGE_ZERO_G_COUNTS + averageX);
    record->LatestAccelDataY = ClampToWord(BRIDGE_ZERO_G_COUNTS + averageY);
    record->Temperature =
        reading->HasTemperature ? ClampToTemperature(reading->Temperature) : BRIDGE_FALLBACK_TEMPERATURE;
    record->LatestZeroG_X = ClampToWord(BRIDGE_ZERO_G_COUNTS + reading->RestX);
    record->LatestZeroG_Y = ClampToWord(BRIDGE_ZERO_G_COUNTS + reading->RestY);
}
