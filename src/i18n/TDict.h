#pragma once
// The process-wide dictionary: translates free texts (messages, status texts, journal lines, dynamic captions)
// into the current language. The English text is the key: section "Dictionary", key "<" + text + ">".
//
//   Dict().Translate("Run")   // "Run" in English, the translation when the additional language is on
//
// Translate may be called from any thread (the packing thread translates its status texts). The other
// operations belong to the user-interface thread, like the message hub they talk through.

#include "i18n/LangState.h"
#include "i18n/TLngFile.h"
#include "kernel/TMessenger.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class TDict {
public:
    // Subscribes to the hub's "TLangsFileName" (a new language file name reopens the dictionary).
    explicit TDict(TMessenger& hub = Messenger());
    ~TDict();
    TDict(const TDict&) = delete;
    TDict& operator=(const TDict&) = delete;

    // The translation of text, or the text itself when the language is the default one, no file is open, or the
    // file has no (well-formed) entry for it.
    QString Translate(const QString& text) const;

    // Makes n the current language and tells every window's translator (hub message "TLangs" with n).
    void SetLanguage(int n);

    // Opens the language file of that name from the program's language folder, else from the folder where a
    // language file was last found (an absolute name is taken as it is), and remembers the name. False, with
    // nothing changed, when no such file exists or it cannot be read. A missing, unreadable or damaged file is
    // noted in the journal (the texts then stay in English).
    bool UseDictionary(const QString& name);

    // What the hub message "TLangsFileName" does: close the file, look the name up in the program's language
    // folder (which becomes the language folder when the file is there), open language folder + name and read the
    // language names. A missing file leaves the dictionary closed.
    void ReopenFile(const QString& name);

    // The two language names and whether the additional language is hidden, from the file's "General" section:
    // "English", "Russian" and true when no file is open or a value is missing.
    QString DefLangName() const;
    QString AddLangName() const;
    bool AddLangHide() const;

    // The additional language's translation of text whatever the current language (the first start asks in both
    // languages before one is chosen); the text itself when the file has none.
    QString TranslateAdditional(const QString& text) const;
    // Each language in its own name, for choosing one ("English", "Русский"): the file's "DefLangOwnName" and
    // "AddLangOwnName", else the names above.
    QString DefLangOwnName() const;
    QString AddLangOwnName() const;

    // The texts asked for in the additional language that the file has no entry for, in the order first asked
    // (the language check of the tests reads it).
    QStringList Misses() const;
    void ClearMisses();

    bool IsOpen() const;
    QString FileName() const; // the open file, empty when none
    QString DictionaryName() const; // the name last accepted by UseDictionary

private:
    void OnFileNameMessage(const QVariant& msg);
    std::shared_ptr<const TLngFile> File() const;
    void SetFile(std::shared_ptr<const TLngFile> file);

    TMessenger& hub_;
    mutable QMutex lock_;
    std::shared_ptr<const TLngFile> file_;
    QString dictionaryName_;
    mutable QStringList misses_;
};

// The dictionary of the run, created on first use.
TDict& Dict();
