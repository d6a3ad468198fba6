#pragma once
// Finds the caller-ID signalling in sound of 8000 samples per second, 16-bit: DTMF digits and FSK caller-ID
// messages in both FSK standards (Bell 202 and V.23), all receivers running side by side over the same
// samples. The first complete FSK caller-ID message wins (it names the caller); without one, the DTMF digits
// heard are the number. Each FSK receiver also reads the other standard's tones (they lie only 100 Hz apart),
// so the standard is told by the tones themselves: the message's stretch of sound is measured at the four
// frequencies. Not thread-safe; one decoder per sound.

#include "callerid/TCallerId.h"

#include <QString>
#include <cstdint>
#include <vector>

struct adsi_rx_state_s;
struct dtmf_rx_state_s;

class TCallerIdDecoder {
public:
    static constexpr int kSampleRate = 8000;
    // Long enough for the longest message (255 bytes at 1200 baud) with its seizure and marks.
    static constexpr int kHistorySamples = 24000;

    TCallerIdDecoder();
    ~TCallerIdDecoder();
    TCallerIdDecoder(const TCallerIdDecoder&) = delete;
    TCallerIdDecoder& operator=(const TCallerIdDecoder&) = delete;

    // Feeds the next samples.
    void Feed(const int16_t* samples, int count);
    // True once an FSK caller-ID message has been read: nothing later can change the answer.
    bool Complete() const { return FFsk.Found(); }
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

    struct FskReceiver {
        TCallerIdDecoder* owner;
        TCallerIdKind kind;
        adsi_rx_state_s* rx;
    };
    FskReceiver FBell202;
    FskReceiver FV23;
    dtmf_rx_state_s* FDtmf = nullptr;
    QString FDigits;
    TCallerId FFsk;
    int FPendingMessageBytes = 0; // a message arrived in the current Feed; its standard is told after it
    std::vector<int16_t> FHistory; // the latest samples, at most kHistorySamples
};
