// The English of each advice key (bridge_interface.h), said once: the bridge's
// advice sentence and the sensor check's English for the key, the same arguments.
#pragma once

#include <windows.h>

// A line of a text (after \n) that begins with spaces is a command, which the
// check sets whole on a line of its own; the bridge's one-line sentence runs
// the lines together (BridgeAdviceSentence).
const WCHAR BRIDGE_ADVICE_TEXT_WINDOWS_NO_ACCELEROMETER[] =
    L"This machine may have no accelerometer, or its driver is not installed: look for it under Sensors in Device "
    L"Manager, or install the driver from the machine's maker.";
// %s: the bridge's path.
const WCHAR BRIDGE_ADVICE_TEXT_WINDOWS_NO_SENSOR_API[] =
    L"This Windows has no Sensor API, which the Windows bridge reads: install the accelerometer's own 32-bit "
    L"Sensor.DLL, from the maker of its driver, at %s in place of the bridge.";
// %s: the bridge's path.
const WCHAR BRIDGE_ADVICE_TEXT_WINDOWS_UNDER_WINE[] =
    L"This is Wine, which has no Windows Sensor API: read the machine's accelerometer through the Linux bridge "
    L"instead. Copy SensorBridgeLinux.dll from TAMBRILO's installation folder to %s in place of this bridge. Where no "
    L"other Sensor.DLL is there, setup does that when Sensor bridge > Linux accelerometer (under Wine) is chosen.";
const WCHAR BRIDGE_ADVICE_TEXT_WINDOWS_POLICY[] =
    L"Ask the administrator to allow sensors: the group policy Windows Components > Location and Sensors > Turn off "
    L"sensors must not be enabled.";
const WCHAR BRIDGE_ADVICE_TEXT_WINDOWS_ACCESS_DENIED[] =
    L"Allow this user account to use the sensor in Windows' privacy settings (Settings > Privacy & security; on "
    L"Windows 10, Settings > Privacy; on Windows 7, Control Panel > Location and Other Sensors), then start TAMBRILO "
    L"again.";
// %s: each module with its chips (BRIDGE_MODULE_CHIPS), apart by "; "; %s:
// the commands, each on a line of its own.
const WCHAR BRIDGE_ADVICE_TEXT_LINUX_LOAD_MODULE[] =
    L"No accelerometer driver has made a device here. Load the driver for this machine's chip (%s) with one of "
    L"these commands, then start TAMBRILO again:%s\nWhere none makes a device, this machine may have no "
    L"accelerometer that Linux knows.";
const WCHAR BRIDGE_ADVICE_TEXT_LINUX_LOAD_MODULE_COMMAND[] = L"\n    sudo modprobe %s";
// %s, %s: the file.
const WCHAR BRIDGE_ADVICE_TEXT_LINUX_PERMISSION[] =
    L"This user may not read %s. Let every user read it with this command, then start TAMBRILO again (until the "
    L"machine restarts; a udev rule keeps it):\n    sudo chmod a+r %s";
// %s: the rate now; %s: the rate to set; %s: the rate file.
const WCHAR BRIDGE_ADVICE_TEXT_LINUX_RAISE_RATE[] =
    L"This device's sampling rate is %s Hz, too low. This command raises it until the machine restarts (a udev rule "
    L"keeps it, see docs/bridges.md):\n    echo %s | sudo tee %s";
// %s: the buffer's enable file. On a desktop the program that streams is
// iio-sensor-proxy, while a client asks it for the screen's orientation: GNOME
// stops asking while the rotation lock is on.
const WCHAR BRIDGE_ADVICE_TEXT_LINUX_DEVICE_BUSY[] =
    L"Another program streams this accelerometer through its buffer (%s reads 1), and its driver refuses TAMBRILO's "
    L"reads meanwhile. On a desktop, that is iio-sensor-proxy while screen rotation is on: turn rotation off (GNOME: "
    L"Auto Rotate off in the quick settings; KDE Plasma: a fixed orientation for the built-in screen in System "
    L"Settings, Display and Monitor), or stop the service until the machine restarts with this command:\n"
    L"    sudo systemctl stop iio-sensor-proxy\n"
    L"Readings resume by themselves once the buffer stops.";

// The chips that each module of linux-load-module makes a device for.
const WCHAR BRIDGE_CHIPS_HDAPS[] = L"the hdaps chip";
const WCHAR BRIDGE_CHIPS_APPLESMC[] = L"the accelerometer behind an SMC";
const WCHAR BRIDGE_CHIPS_HP_ACCEL[] = L"lis3lv02d and lis302dl chips";
const WCHAR BRIDGE_CHIPS_HID_SENSOR_ACCEL_3D[] = L"a HID sensor hub's accelerometer";
// "<module> for <chips>", as the load-module text lists them.
const WCHAR BRIDGE_ADVICE_TEXT_MODULE_FOR[] = L"%s for %s";
const WCHAR BRIDGE_ADVICE_TEXT_MODULE_APART[] = L"; ";
