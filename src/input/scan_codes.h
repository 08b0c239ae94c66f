// Keys as the game knows them (DirectInput scan codes) from keys as the platform reports
// them (USB HID keyboard usages, which are SDL's scancodes).
#pragma once

// 0 for a usage that has no DirectInput key.
int ScanCodeFromUsbUsage(int usage);
