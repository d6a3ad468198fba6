#pragma once
// The sound cards' capture devices, in device order: device number k is the k-th entry.

#include <QList>
#include <QString>

struct TCaptureDeviceInfo {
    QString pcmName; // what the capture opens, through ALSA's conversion layer ("plughw:0,0")
    QString name; // card and device name for people ("HDA Intel PCH: ALC892 Analog")
    bool stereo = false; // the hardware offers two or more channels
};

// Every capture device of every card the system knows, card by card, device by device.
QList<TCaptureDeviceInfo> CaptureDevices();

// The number of capture devices (the length of CaptureDevices()).
int CaptureDeviceCount();
