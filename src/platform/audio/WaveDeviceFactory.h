#pragma once
// Chooses the line of a card slot: its virtual card when the slot names a sound file, otherwise the capture
// device with the slot's device number.

#include "platform/audio/TWaveDevice.h"
#include "platform/audio/TWavFileDevice.h"

#include <memory>

class TClock;

std::unique_ptr<TWaveDevice> CreateWaveDevice(int slot, int deviceId, const TVirtualCard& virtualCard,
                                              TClock* clock = nullptr);
