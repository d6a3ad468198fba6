#pragma once
// The translator of one window: re-captions and re-hints the window's named controls from the language file when
// the language changes. Only controls named in List.CaptNames or List.HintNames are touched; their texts come
// from the sections SubKey + "Caption_Default" / "Hint_Default" (language 0) or SubKey + "Caption_Additional" /
// "Hint_Additional" (language 1), key = the control's object name.
//
// The window owns its translator (QObject parent). The translator follows the hub: "TLangs" (a language number)
// re-applies when the number differs from the one last applied or the file was reopened meanwhile;
// "TLangsFileName" (a file name) reopens the file. A window created hidden calls Refresh when it is shown.
//
// The core knows controls only as QObjects: by default the caption goes to a writable "caption" property when
// the control has one, else by kind (actions, buttons and labels: "text"; group boxes and menus: "title"; tool
// bars: "windowTitle"; edits, combo boxes, spin boxes, progress bars and status bars get no caption), and the
// hint goes to "toolTip". A window with controls of other kinds installs its own applier.

#include "i18n/LangState.h"
#include "i18n/TLngFile.h"
#include "kernel/TMessenger.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

// A control's compiled-in texts (English): its name, caption and hint; nullptr where it has none.
struct TControlText {
    const char* name;
    const char* caption;
    const char* hint;
};

// The names of the controls a window translates.
struct TComponentList {
    QStringList HintNames;
    QStringList CaptNames;
};

class TLangs : public QObject {
    Q_OBJECT
public:
    // Puts a text on a control; a null pointer means "leave that text as it is".
    using Applier = std::function<void(QObject* control, const QString* caption, const QString* hint)>;

    // owner: the window; subKey: its section prefix ("frm_SvMain_"); fileName: the language file (opened at once
    // when it exists, without telling anyone).
    TLangs(QObject* owner, const QString& subKey, const QString& fileName = QString(), TMessenger& hub = Messenger());
    ~TLangs() override;

    TComponentList List;
    // Raised at the end of every Apply: the window re-translates its own dynamic texts through the dictionary.
    std::function<void(TLangs* sender)> OnLangChange;

    const QString& SubKey() const { return subKey_; }
    const QString& FileName() const { return fileName_; }
    // Sets the file name at run time: sends "TLangsFileName" so that every translator and the dictionary reopen.
    void SetFileName(const QString& fileName);

    // Folder tried when the file is not in the program's language folder; a translator without an open file
    // tries again at once.
    const QString& DesignFilePath() const { return designFilePath_; }
    void SetDesignFilePath(const QString& folder);

    TLangName Language() const { return language_; }
    void SetLanguage(TLangName language) { language_ = language; }
    bool IsOpen() const { return file_ != nullptr; }

    void SetApplier(Applier applier);

    // Lists the controls of the owner named in the table (caption names and hint names) and puts their
    // compiled-in texts on them with the default applier. Names the owner has no control of are skipped.
    void AddControls(const TControlText* texts, size_t count);
    template <size_t N> void AddControls(const TControlText (&texts)[N]) { AddControls(texts, N); }

    // Re-captions and re-hints the listed controls for Language(), then raises OnLangChange.
    void Apply();
    // With a file name set: takes over the current language and applies.
    void Refresh();

    // The applier used when none is installed (public for windows that extend it).
    static void DefaultApplier(QObject* control, const QString* caption, const QString* hint);

private:
    void OnLanguageMessage(const QVariant& msg);
    void OnFileNameMessage(const QVariant& msg);
    void OpenFile();

    QString subKey_;
    QString fileName_;
    QString designFilePath_;
    TMessenger& hub_;
    TLangName language_ = lnDefault;
    int lastApplied_ = lnDefault;
    bool reapply_ = false;
    std::shared_ptr<const TLngFile> file_;
    Applier applier_;
};
