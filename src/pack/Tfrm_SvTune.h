#pragma once
// Tfrm_SvTune: the pack tuning (core object; its modal window attaches through ShowModal).
//
// The user tries a channel's pack method and quality on a WAV file before using them: "Start" packs SourceFile
// into the plain ".s7w" file PackedFile (PackWavFile, the pack form's coding) and unpacks that into ResultFile
// (UnpackToWav, the export's unpacking); the three size texts and the ratio show what the method saves, and both
// files can be played. Tune() shows the window for one channel's values and, on OK, hands back the quality, the
// echo width and the last measured ratio; Cancel changes nothing.
//
// The trial files are scratch files: they are replaced by every "Start" and deleted when the window closes.
// The source is never written: a result chosen as the source itself goes to "~" + name + ".WAV" beside it.
//
// A source that is missing, not a WAV file or damaged is reported (the word "Error" in the ratio text, the reason
// in ErrorText) and leaves the measured ratio as it came in. Playing goes through hooks the program sets (the
// playback engine lives in the player); without them a toggle stays up and says why.

#include "config/TWindowCore.h"

#include <QString>
#include <functional>

// What one pack-and-unpack trial did; the sizes are those of the files on disk afterwards (0 when missing).
struct TTuneTrial {
    bool ok = false;
    QString error;
    qint64 sourceSize = 0;
    qint64 packedSize = 0;
    qint64 resultSize = 0;
    qint64 samples = 0;
};

// Packs source into packed with the pack method, quality and echo width and unpacks it into result. The trial's
// files are replaced; source is only read.
TTuneTrial RunTuneTrial(const QString& source, const QString& packed, const QString& result, int method, int quality,
                        int echoWidth);

// The texts of the size panel for a source and a packed size in bytes (0: missing or empty).
struct TTuneSizeTexts {
    QString source; // "100044", or "***"
    QString packed; // "12544 = 13%.", or "***"
    QString ratio; // "7.98 times", or empty when a size is missing
    double value = 0; // source / packed, 0 when a size is missing
    qint64 percent = 0; // packed x 100 / source, rounded half to even
};
TTuneSizeTexts TuneSizeTexts(qint64 sourceSize, qint64 packedSize);
// A ratio as the panel writes it: x 100 rounded half to even, with the point before the last two digits.
QString TuneRatioText(double ratio);

class Tfrm_SvTune : public TWindowCore, public TOneInstance<Tfrm_SvTune> {
    Q_OBJECT
public:
    static constexpr int MinQuality = 1, MaxQuality = 100;
    static constexpr int MinEchoWidth = 16, MaxEchoWidth = 2048;

    explicit Tfrm_SvTune(QObject* parent = nullptr);
    ~Tfrm_SvTune() override;

    // ---- what the program sets ----
    // Shows the window modally; true for OK. Not set: the window cannot be shown and Tune returns false.
    std::function<bool()> ShowModal;
    // Plays a file from its start (false with the reason when it cannot); stops what plays.
    std::function<bool(const QString& file, QString* error)> PlayFile;
    std::function<void()> StopPlaying;

    // ---- operations ----
    // Copies the values in, shows the window; on OK writes the quality, the echo width and the last measured
    // ratio back and returns true; on Cancel leaves them and returns false. method: the channel's pack method.
    bool Tune(int method, qint32& quality, qint32& echoWidth, double& ratio);
    // Tune with the channel's Pack_Meth, Pack_QF, Pack_XF and Pack_K.
    bool TuneChannel(int ch);

    // Showing the window: the caption, the trial's files in the export folder, the size texts.
    void Prepare();
    // "Start": packs and unpacks; false when the trial did not run or failed.
    bool Start();
    // Browsing: the chosen source (its size shown; a previous trial no longer applies) and the chosen result.
    void SetSourceFile(const QString& file);
    void SetResultFile(const QString& file);
    // The fields (values outside their limits are clamped).
    void SetQuality(int q);
    void SetEchoWidth(int x);
    // The play toggles: pressing one releases the other; releasing stops.
    void SetSourcePlaying(bool down);
    void SetResultPlaying(bool down);
    // The player reports that the sound ended or stopped: both toggles are released.
    void PlaybackEnded();
    // Closing the window: playing stops, both toggles are released, the trial's files are deleted.
    void CloseWindow();

    // ---- state ----
    QString Caption() const;
    QString SourceFile;
    QString ResultFile;
    QString PackedFile;
    int Method = 1;
    qint32 Quality = 90;
    qint32 EchoWidth = 32;
    double Ratio = 0; // source size / packed size of the last trial; the value passed in until one succeeds
    bool SourceDown = false;
    bool ResultDown = false;
    bool Running = false; // a trial runs ("Start" is disabled)
    QString SourSizeText = QStringLiteral("??");
    QString PackSizeText = QStringLiteral("??");
    QString ComprText = QStringLiteral("??");
    QString ErrorText; // why the last trial or the last play failed, empty when it did not

    static QString HelpTopic() { return QStringLiteral("7_3_1.htm"); }

Q_SIGNALS:
    // The state shown changed (texts, toggles, paths, "Start").
    void Changed();

private:
    void showSizes();
    void stopPlaying();
    bool play(const QString& file);
    void deleteTrialFiles();

    double ratioIn_ = 0;
};
