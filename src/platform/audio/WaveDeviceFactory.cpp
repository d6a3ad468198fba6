#include "platform/audio/WaveDeviceFactory.h"

#include "platform/audio/AlsaDevices.h"
#include "platform/audio/TAlsaCaptureDevice.h"

namespace {

// A device number with no device behind it: opening it fails with a clear reason.
class TMissingDevice : public TWaveDevice {
public:
    TMissingDevice(int deviceId, int deviceCount)
        : deviceId_(deviceId)
        , deviceCount_(deviceCount)
    {
    }
    int Open(const TWaveFormat&, int) override
    {
        SetErrorText(QStringLiteral("capture device %1 does not exist (%2 found)").arg(deviceId_).arg(deviceCount_));
        return WaveErrBadDevice;
    }
    QByteArray Close() override { return {}; }
    bool IsOpen() const override { return false; }
    QString Description() const override { return QStringLiteral("capture device %1").arg(deviceId_); }

private:
    int deviceId_;
    int deviceCount_;
};

} // namespace

std::unique_ptr<TWaveDevice> CreateWaveDevice(int slot, int deviceId, const TVirtualCard& virtualCard, TClock* clock)
{
    if (!virtualCard.file.isEmpty())
        return std::make_unique<TWavFileDevice>(virtualCard, slot, clock);
    const QList<TCaptureDeviceInfo> devices = CaptureDevices();
    if (deviceId < 0 || deviceId >= devices.size())
        return std::make_unique<TMissingDevice>(deviceId, int(devices.size()));
    const TCaptureDeviceInfo& info = devices.at(deviceId);
    return std::make_unique<TAlsaCaptureDevice>(info.pcmName, info.name);
}
