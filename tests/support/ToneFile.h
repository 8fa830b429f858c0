#pragma once

#include <QString>

// Writes a 0.4 s 440 Hz tone as 16-bit mono PCM WAV at 48 kHz, its peak the given sample
// value (0 writes silence of the same length).
bool WriteToneFile(const QString& path, int peak);
