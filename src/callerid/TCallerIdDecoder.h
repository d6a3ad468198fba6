#pragma once
// Finds the caller-ID signalling in sound of 8000 samples per second, 16-bit: DTMF digits and FSK caller-ID
// messages in both FSK standards (Bell 202 and V.23). The first complete FSK caller-ID message wins (it names
// the caller); without one, the DTMF digits heard are the number. One FSK receiver reads both standards (their
// tones lie only 100 Hz apart, well inside what a receiver hears at 1200 baud), so the standard is told by the
// tones themselves: the message's stretch of sound is measured at the four frequencies.
//
// Where each kind of signalling can be: an FSK message comes before the first ring or in the pause after it,
// so FSK is looked for in the first kFskSeconds only; DTMF caller-ID comes before the first ring and dialled
// digits right after the line is taken, so DTMF is looked for as long as the caller feeds sound. The FSK
// receiver is costly and FSK is rare: a gate hands it only the stretches (with what led up to them) whose power
// lies mostly in the band of the FSK tones and is above the noise; speech and silence never reach it. The answer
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
    // The gate: blocks of 20 ms; a block passes when more than half its power lies in the band and its level is
    // above the floor; the receiver gets the blocks before the first that passes, and goes on for a while after
    // the last.
    static constexpr int kGateBlock = 160;
    static constexpr int kGateLeadBlocks = 3;
    static constexpr int kGateHangBlocks = 15;
    static constexpr double kGateFloor = 60; // RMS of a 16-bit sample, about -55 dB below full scale
    static constexpr double kGateCentreHz = 1700;
    static constexpr double kGateQ = 1.06; // a band of about 1600 Hz
    struct Gate {
        double b0 = 0, a1 = 0, a2 = 0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        double total = 0, band = 0;
        int fill = 0;
        int hang = 0;
        bool open = false; // the receiver got the block before
    };

    void FeedPiece(const int16_t* samples, int count);
    // The FSK window: the gate and the receiver.
    void FeedFsk(const int16_t* samples, int count);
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
    std::vector<int16_t> FHistory; // the latest samples of the FSK window, at most kHistorySamples
    Gate FGate;
};
