/*
 * Lists capture devices by walking ALSA's card numbers and, within each card, its PCM device
 * numbers. A device that answers the capture query becomes an entry, and OffersStereo opens it
 * briefly to learn its channel count. The list is built afresh on each call, so an index into it
 * holds only while the set of cards stays the same.
 */
#include "platform/audio/AlsaDevices.h"

#include <alsa/asoundlib.h>

namespace {

// Whether the hardware device can capture two channels. A device that cannot be asked (busy) is taken as
// stereo: ALSA's conversion layer gives two channels from any device.
bool OffersStereo(int card, int device)
{
    const QByteArray hw = QStringLiteral("hw:%1,%2").arg(card).arg(device).toLatin1();
    snd_pcm_t* pcm = nullptr;
    // Non-blocking mode makes the open return at once when another program holds the device,
    // instead of waiting for it.
    if (snd_pcm_open(&pcm, hw.constData(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0)
        return true;
    snd_pcm_hw_params_t* params = nullptr;
    // Stereo stays assumed if the parameter queries fail; only a reported maximum below two
    // channels clears it.
    bool stereo = true;
    if (snd_pcm_hw_params_malloc(&params) == 0) {
        if (snd_pcm_hw_params_any(pcm, params) >= 0) {
            unsigned int maxChannels = 0;
            if (snd_pcm_hw_params_get_channels_max(params, &maxChannels) == 0)
                stereo = maxChannels >= 2;
        }
        snd_pcm_hw_params_free(params);
    }
    snd_pcm_close(pcm);
    return stereo;
}

} // namespace

QList<TCaptureDeviceInfo> CaptureDevices()
{
    QList<TCaptureDeviceInfo> devices;
    int card = -1;
    // Starting from -1 asks for the first card; ALSA sets the number back to -1 after the last
    // one, which ends the loop. The device loop below works the same way.
    while (snd_card_next(&card) == 0 && card >= 0) {
        const QByteArray ctlName = QStringLiteral("hw:%1").arg(card).toLatin1();
        snd_ctl_t* ctl = nullptr;
        // A card whose control interface cannot be opened is skipped and takes no place in the
        // list, so list positions are not card numbers.
        if (snd_ctl_open(&ctl, ctlName.constData(), 0) < 0)
            continue;
        snd_ctl_card_info_t* cardInfo = nullptr;
        snd_pcm_info_t* pcmInfo = nullptr;
        snd_ctl_card_info_malloc(&cardInfo);
        snd_pcm_info_malloc(&pcmInfo);
        // This name stays in use when the card does not give its own.
        QString cardName = QStringLiteral("card %1").arg(card);
        if (cardInfo && snd_ctl_card_info(ctl, cardInfo) == 0)
            cardName = QString::fromUtf8(snd_ctl_card_info_get_name(cardInfo));
        int device = -1;
        while (pcmInfo && snd_ctl_pcm_next_device(ctl, &device) == 0 && device >= 0) {
            snd_pcm_info_set_device(pcmInfo, unsigned(device));
            snd_pcm_info_set_subdevice(pcmInfo, 0);
            snd_pcm_info_set_stream(pcmInfo, SND_PCM_STREAM_CAPTURE);
            if (snd_ctl_pcm_info(ctl, pcmInfo) < 0)
                continue; // no capture on this device
            TCaptureDeviceInfo info;
            info.pcmName = QStringLiteral("plughw:%1,%2").arg(card).arg(device);
            info.name = cardName + QStringLiteral(": ") + QString::fromUtf8(snd_pcm_info_get_name(pcmInfo));
            info.stereo = OffersStereo(card, device);
            devices.append(info);
        }
        if (pcmInfo)
            snd_pcm_info_free(pcmInfo);
        if (cardInfo)
            snd_ctl_card_info_free(cardInfo);
        snd_ctl_close(ctl);
    }
    return devices;
}

int CaptureDeviceCount()
{
    return int(CaptureDevices().size());
}
