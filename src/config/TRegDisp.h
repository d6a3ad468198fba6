#pragma once
// The configuration dispatcher of one window: registers with the master when created and receives its load,
// save and default requests as events. A window's handlers read and write their own keys through the INI
// object of the current operation (Ini()), which exists only while the event runs.
//
// The dispatcher keeps the window's bounds and visibility. A core object without a widget simply keeps them
// here, so a later load and save write back what was read; a widget that attaches (SetGeometryTarget) has
// them applied to itself and read from itself.

#include <QObject>
#include <QRect>
#include <QString>
#include <functional>

class TRegMaster;
class TRegFile;
class TZnIniFile;

// The geometry of a window as the store sees it.
struct TWindowGeometry {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Visible = false;
};

class TRegDisp : public QObject {
    Q_OBJECT
public:
    // The owner is the window (core object); the dispatcher becomes its child and registers with the master.
    explicit TRegDisp(QObject* owner, TRegMaster* master = nullptr);
    ~TRegDisp() override;

    using NotifyEvent = std::function<void()>;
    using RegEvent = std::function<void(TRegDisp* sender)>;

    NotifyEvent OnCompleteIni; // after the start-up load of all windows
    NotifyEvent OnCompleteDflt; // after defaults were applied to all windows
    NotifyEvent OnCompleteLoad; // after a load of all windows
    NotifyEvent OnCompleteSave; // after a save of all windows
    NotifyEvent OnCfgDflt; // set this window's defaults
    RegEvent OnCfgLoad; // read this window's keys
    RegEvent OnCfgSave; // write this window's keys

    bool SaveSize = false;
    bool SavePos = false;
    bool SaveVisible = true;
    int DflLeft = 2, DflTop = 2, DflWidth = 200, DflHeight = 100;
    bool DflVisible = false;
    // With SavePos, save this window's settings as soon as a caption drag ends (the widget calls
    // CaptionDragEnded()).
    bool AutoSavePos = false;
    // Off for a dispatcher that is no window (the settings record): no bounds are applied, read or written.
    bool KeepsBounds = true;

    // The owner's window section: application title + "\" + owner's owner name + "\" + owner name
    // ("Sorvane-VX\\frm_SvMain" for a window owned by the application).
    QString WindowSection() const;
    QObject* Owner() const { return parent(); }
    TRegMaster* Master() const { return master_; }

    // The INI object and registry of the current operation; nullptr outside one.
    TZnIniFile* Ini() const { return ini_; }
    TRegFile* Reg() const { return reg_; }

    // The window's geometry (what a widget shows, or what the core object keeps).
    TWindowGeometry Geometry() const;
    void SetGeometry(const TWindowGeometry& g);
    // A widget attaches here: getter reads its bounds, setter applies them. Either may be empty to detach.
    void SetGeometryTarget(std::function<TWindowGeometry()> getter, std::function<void(const TWindowGeometry&)> setter);

    // Tool bar visibility in the window section of the current load or save (key = the bar's name).
    bool LoadBarVisible(const QString& barName, bool defaultValue) const;
    void SaveBarVisible(const QString& barName, bool visible);

    // Save or load this window alone, into or from the start-up configuration file (one rewrite). Neither
    // touches "Cfg"/"AutoSave". A save that fails is reported (journal and notifier); SaveNow then gives false.
    virtual bool SaveNow();
    virtual void LoadNow();
    // The widget reports the end of a caption drag; with AutoSavePos and SavePos the window is saved.
    void CaptionDragEnded();

    // Called by the master.
    void DoCompleteIni();
    void DoCompleteDflt();
    void DoCompleteLoad();
    void DoCompleteSave();
    void DoCfgDflt(TRegMaster* master);
    void DoCfgLoad(TRegMaster* master);
    void DoCfgSave(TRegMaster* master);

private:
    void takeOver(TRegMaster* master);
    void release();
    void applyDefaultGeometry();
    // Sets the parts of the bounds that the configuration keeps (SavePos, SaveSize, SaveVisible).
    void applyKeptGeometry(int left, int top, int width, int height, bool visible);
    void loadGeometry();
    void saveGeometry();

    TRegMaster* master_ = nullptr;
    TZnIniFile* ini_ = nullptr;
    TRegFile* reg_ = nullptr;
    TWindowGeometry geometry_;
    bool geometrySet_ = false;
    std::function<TWindowGeometry()> geometryGetter_;
    std::function<void(const TWindowGeometry&)> geometrySetter_;
};
