#pragma once
// The settings record's file, zq_mono.dat: exactly the 12 bytes of MonoSettings,
// in the directory the host names (its string ends with its own separator).

int LoadSettings(const char* directory);  // 1 always; the defaults when there is no file
int SaveSettings(const char* directory);  // 1 when the file was created, else 0
