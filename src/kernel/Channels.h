#pragma once
// The recorder's fixed dimensions, defined here once for every layer.

// Channels, numbered 1..MaxChannels.
constexpr int MaxChannels = 16;
// Card slots, numbered 0..CardSlots-1; slot k is the stereo line of channels 2k+1 and 2k+2.
constexpr int CardSlots = MaxChannels / 2;
