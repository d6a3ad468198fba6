#pragma once
// Finds the caller-ID signalling in sound of 8000 samples per second, 16-bit: DTMF digits and FSK caller-ID
// messages in both FSK standards (Bell 202 and V.23). The first complete FSK caller-ID message wins (it names
// the caller); without one, the DTMF digits heard are the number. One FSK receiver reads both standards (their
// tones lie only 100 Hz apart, well inside what a receiver hears at 1200 baud), so the standard is told by the
// tones themselves: the message's stretch of sound is measured at the four frequencies.
//
// Where each kind of signalling can be: an FSK message comes before the first ring or in the pause after it,
// so FSK is looked for in the first kFskSeconds only; DTMF caller-ID comes before the first ring and dialled
// digits right after the line is taken, so DTMF is looked for as long as the caller feeds sound. The answer
// is final (Complete) at an FSK message, at the end mark of a framed DTMF caller-ID string, or when
// kDigitGapSeconds have passed without a digit after the last one (the dialling is over). Not thread-safe;
// one decoder per sound.

#include "callerid/TCallerId.h"

#include <QString>
#include <cstdint>
#include <vector>

struct adsi_rx_state_s;
struct dtmf_rx_state_s;

class TCallerIdDecoder {
public:
    static constexpr int kSampleRate = 8000;
    static constexpr int kFskSeconds = 10;
    static constexpr int kDigitGapSeconds = 6;
    // Long enough for the longest message (255 bytes at 1200 baud) with its seizure and marks.
    static constexpr int kHistorySamples = 24000;

    TCallerIdDecoder();
    ~TCallerIdDecoder();
    TCallerIdDecoder(const TCallerIdDecoder&) = delete;
    TCallerIdDecoder& operator=(const TCallerIdDecoder&) = delete;

    // Feeds the next samples.
    void Feed(const int16_t* samples, int count);
    // True once nothing later can change the answer (see above).
    bool Complete() const;
    // What was found so far.
    TCallerId Result() const;

    // The number in a DTMF digit string: a caller-ID string framed by a start letter (A or D) and an end
    // mark (C or #) gives the digits between; a dialled string is kept as it is, letters A..D left out.
    static QString DtmfNumber(const QString& digits);

private:
    static void OnMessage(void* user, const uint8_t* msg, int len);
    // Bell 202 or V.23, by the tone energy of the last samples (the message and what led up to it).
    TCallerIdKind FskStandard(int samples) const;
    static void OnDigits(void* user, const char* digits, int len);

    adsi_rx_state_s* FFskRx = nullptr;
    dtmf_rx_state_s* FDtmf = nullptr;
    QString FDigits;
    int64_t FFed = 0; // samples fed so far
    int64_t FLastDigitAt = -1; // FFed after the Feed in which the last digit came; -1 before any
    bool FFramedEnd = false; // a framed DTMF caller-ID string has reached its end mark
    TCallerId FFsk;
    int FPendingMessageBytes = 0; // a message arrived in the current Feed; its standard is told after it
    std::vector<int16_t> FHistory; // the latest samples, at most kHistorySamples
};
