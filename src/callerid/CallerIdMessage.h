#pragma once
// The contents of one FSK caller-ID message as the receiver delivers it (message type, length, body; the
// checksum already checked). Single data message format (type 0x04): eight digits MMDDHHMM, then the
// number, or "O" / "P" for unavailable / private. Multiple data message format (type bit 0x80): fields of
// type, length, body; 0x01 date and time, 0x02 number, 0x04 reason for no number, 0x07 name, 0x08 reason for
// no name. Other message types (message waiting and the like) carry no caller and are ignored.

#include "callerid/TCallerId.h"

#include <cstdint>

namespace CallerIdMessage {

// Fills number, date, time, name and withheld of id. False when the message is no caller-ID message or its
// structure is broken (then id is left alone).
bool Parse(const uint8_t* msg, int len, TCallerId* id);

} // namespace CallerIdMessage
