/*
 * Puts test doubles in place of the recorder's settings and the main window's layout by
 * registering each with SettingsTargets() in its constructor. A call to the recorder double goes
 * first to the test's function where there is one, then to Base, and with neither ends in a stored
 * value or a fixed answer. Setters and getters share that choice, so a value set without a base is
 * the one read back, while with a base the double's own fields stay untouched.
 */
#pragma once
// Stand-ins for what the settings core reaches outside the settings record, registered with SettingsTargets()
// while they live (on top of the program's own, which serve again afterwards).
//
// TRecorderSettingsStub: with a base (the recorder's real implementation) it forwards to it and replaces only
// what a test sets; without one it keeps the values itself. Either way it notes "trim", "db" and "save" in
// *Calls when given.

#include "config/SettingsTargets.h"

#include <QStringList>

#include <array>
#include <functional>

class TRecorderSettingsStub final : public IRecorderSettings {
public:
    explicit TRecorderSettingsStub(IRecorderSettings* base = nullptr)
        : Base(base)
        , Registration(SettingsTargets().Register(*this))
    {
    }

    // Not owned: it must outlive the stub's use, since calls are passed straight to it.
    IRecorderSettings* Base;
    // Not owned either; null turns the recording off.
    QStringList* Calls = nullptr;
    bool Client = false;
    std::function<bool(int code)> ConvertsCode;
    std::function<bool(int ch)> InitCache;
    std::function<bool(int ch)> DeleteCache;
    // Declared after the functions above, so it is destroyed before them and the registration ends
    // while they still exist.
    TRegistration Registration;

    void TrimChannels() override
    {
        // Noted before the call is passed on, so the list keeps the order in which the calls
        // arrived, ahead of anything Base records in turn.
        note("trim");
        if (Base)
            Base->TrimChannels();
    }
    void ApplyDbSettings() override
    {
        note("db");
        if (Base)
            Base->ApplyDbSettings();
    }
    bool AutoSave() override
    {
        note("save");
        return Base ? Base->AutoSave() : true;
    }
    // Without a function or a base every code counts as convertible.
    bool CanConvert(int code) override { return ConvertsCode ? ConvertsCode(code) : !Base || Base->CanConvert(code); }
    bool ClientMode() override { return Base ? Base->ClientMode() : Client; }
    // The cast to void gives both branches of the conditional the same type; the setters below do
    // likewise.
    void SetClientMode(bool on) override { Base ? Base->SetClientMode(on) : void(Client = on); }
    // Unlike CanConvert, this fails when neither a function nor a base is there, so a test that
    // needs success must set InitCache.
    bool InitChannelCache(int ch) override { return InitCache ? InitCache(ch) : Base && Base->InitChannelCache(ch); }
    bool DeleteChannelCache(int ch) override
    {
        return DeleteCache ? DeleteCache(ch) : Base && Base->DeleteChannelCache(ch);
    }
    bool Tune(int ch) override { return Base && Base->Tune(ch); }
    void ApplyAppClass(int appClass) override
    {
        if (Base)
            Base->ApplyAppClass(appClass);
    }
    void SetLanguage(int language) override
    {
        if (Base)
            Base->SetLanguage(language);
    }
    // With no base there is nothing to save, and the caller is told it succeeded.
    bool SaveLanguage() override { return !Base || Base->SaveLanguage(); }
    bool AutoRefresh() override { return Base ? Base->AutoRefresh() : autoRefresh_; }
    void SetAutoRefresh(bool on) override { Base ? Base->SetAutoRefresh(on) : void(autoRefresh_ = on); }
    bool DriveReady(const QString& folder) override { return !Base || Base->DriveReady(folder); }
    double InactivityMinutes() override { return Base ? Base->InactivityMinutes() : noAct_; }
    void SetInactivityMinutes(double minutes) override
    {
        Base ? Base->SetInactivityMinutes(minutes) : void(noAct_ = minutes);
    }
    TIcons Icons() override { return Base ? Base->Icons() : icons_; }
    void SetIcons(const TIcons& icons) override { Base ? Base->SetIcons(icons) : void(icons_ = icons); }
    // Without a base, ch indexes titles_ directly and must lie in 0 to 16.
    QString ChannelTitle(int ch) override { return Base ? Base->ChannelTitle(ch) : titles_[size_t(ch)]; }
    void SetChannelTitle(int ch, const QString& title) override
    {
        Base ? Base->SetChannelTitle(ch, title) : void(titles_[size_t(ch)] = title);
    }
    bool TicTac() override { return Base ? Base->TicTac() : ticTac_; }
    void SetTicTac(bool on) override { Base ? Base->SetTicTac(on) : void(ticTac_ = on); }
    int PackCycleMs() override { return Base ? Base->PackCycleMs() : cycle_; }
    void SetPackCycleMs(int ms) override { Base ? Base->SetPackCycleMs(ms) : void(cycle_ = ms); }
    void CheckFreeSpace() override
    {
        if (Base)
            Base->CheckFreeSpace();
    }

private:
    void note(const char* call)
    {
        if (Calls)
            Calls->append(QString::fromLatin1(call));
    }

    bool autoRefresh_ = false;
    double noAct_ = 20.0;
    TIcons icons_;
    std::array<QString, 17> titles_{};
    bool ticTac_ = false;
    int cycle_ = 100;
};

// The main window's layout: counts relayouts, then hands them on (to the bar) when asked.
class TMainWindowLayoutStub final : public IMainWindowLayout {
public:
    explicit TMainWindowLayoutStub(std::function<void()> onRelayout = nullptr, std::function<void()> onIcons = nullptr)
        : OnRelayout(std::move(onRelayout))
        , OnIcons(std::move(onIcons))
        , Registration(SettingsTargets().Register(*this))
    {
    }
    void Relayout() override
    {
        ++Relayouts;
        if (OnRelayout)
            OnRelayout();
    }
    void ApplyIcons() override
    {
        if (OnIcons)
            OnIcons();
    }

    std::function<void()> OnRelayout;
    std::function<void()> OnIcons;
    int Relayouts = 0;
    // Last member, so it is destroyed first, before the functions a relayout would call.
    TRegistration Registration;
};
