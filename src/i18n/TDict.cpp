/*
 * Translates interface texts through a language file that can be replaced while the program runs.
 * UseDictionary opens a file on request and ReopenFile does so when the hub announces a name; both
 * put it in place through SetFile, and readers fetch it through File(). The lock covers the file
 * pointer, the list of misses and the dictionary name, and is taken for short steps only. The
 * current language and the last folder live in LangState, not here.
 */
#include "i18n/TDict.h"

#include "kernel/ErrorNotifier.h"
#include "kernel/Journal.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

namespace {

const QString kGeneral = QStringLiteral("General");
const QString kDictionary = QStringLiteral("Dictionary");

QString Bracketed(const QString& text)
{
    return QLatin1Char('<') + text + QLatin1Char('>');
}

} // namespace

TDict::TDict(TMessenger& hub)
    : hub_(hub)
{
    hub_.Subscribe(QString::fromLatin1(kLangsFileNameKey), tMsgProc(this, &TDict::OnFileNameMessage));
}

TDict::~TDict()
{
    // Builds the same object and method pair as the constructor to name the subscription. The hub
    // must still exist at this point.
    hub_.Unsubscribe(QString::fromLatin1(kLangsFileNameKey), tMsgProc(this, &TDict::OnFileNameMessage));
}

// Returns a shared owner, so a lookup under way keeps its file alive while SetFile puts another in
// place.
std::shared_ptr<const TLngFile> TDict::File() const
{
    QMutexLocker guard(&lock_);
    return file_;
}

void TDict::SetFile(std::shared_ptr<const TLngFile> file)
{
    QMutexLocker guard(&lock_);
    file_ = std::move(file);
}

// The default language returns the text before any file is touched. Otherwise the key is the text
// in angle brackets, "Save" being looked up as "<Save>"; a text without an entry comes back
// unchanged and is noted once among the misses.
QString TDict::Translate(const QString& text) const
{
    if (LangState::CurrentLanguage() == lnDefault)
        return text;
    const auto file = File();
    if (!file)
        return text;
    QString translation;
    if (file->Read(kDictionary, Bracketed(text), &translation))
        return translation;
    if (!text.trimmed().isEmpty()) {
        // File() takes this lock itself, so it is taken here only after that call has returned.
        QMutexLocker guard(&lock_);
        if (!misses_.contains(text))
            misses_.append(text);
    }
    return text;
}

QStringList TDict::Misses() const
{
    QMutexLocker guard(&lock_);
    return misses_;
}

void TDict::ClearMisses()
{
    QMutexLocker guard(&lock_);
    misses_.clear();
}

void TDict::SetLanguage(int n)
{
    const int language = LangState::Normalized(n);
    // Stored before the message goes out, because receivers such as the follower of Qt's texts
    // read the current language from LangState.
    LangState::SetCurrentLanguage(language);
    hub_.Send(QString::fromLatin1(kLangsKey), QVariant(language));
}

// Tries the shipped folder before the folder last used and takes the first file that loads. When
// none does, it returns false and the dictionary in use stays.
bool TDict::UseDictionary(const QString& name)
{
    if (name.isEmpty())
        return false;
    QStringList candidates;
    if (QFileInfo(name).isAbsolute()) {
        candidates << name;
    } else {
        candidates << QDir(LangState::ProgramLanguageFolder()).filePath(name);
        const QString folder = LangState::LanguageFolder();
        if (!folder.isEmpty())
            candidates << QDir(folder).filePath(name);
    }
    for (const QString& candidate : candidates) {
        if (!QFileInfo::exists(candidate))
            continue;
        auto file = TLngFile::Load(candidate);
        if (!file) {
            WriteLine(QStringLiteral("Language file \"%1\" cannot be read").arg(candidate));
            continue;
        }
        // These findings are only logged; the file is still put into use.
        if (!file->HasSection(kGeneral) && !file->HasSection(kDictionary))
            WriteLine(QStringLiteral("Language file \"%1\" has neither a [General] nor a [Dictionary] section")
                          .arg(candidate));
        else if (file->DamagedValues() > 0)
            WriteLine(QStringLiteral("Language file \"%1\": entries without their enclosing characters ignored: %2")
                          .arg(candidate)
                          .arg(file->DamagedValues()));
        // Remembered so that a later relative name is looked for in this folder too.
        LangState::SetLanguageFolder(QFileInfo(candidate).absolutePath());
        SetFile(std::move(file));
        // Locked only now, since SetFile takes the same lock.
        QMutexLocker guard(&lock_);
        dictionaryName_ = name;
        return true;
    }
    WriteLine(QStringLiteral("Language file \"%1\" not found").arg(name));
    return false;
}

// Unlike UseDictionary, this drops the current file first, so an empty name closes the dictionary
// and Translate then returns texts unchanged.
void TDict::ReopenFile(const QString& name)
{
    SetFile(nullptr);
    if (name.isEmpty())
        return;
    const QString programFolder = LangState::ProgramLanguageFolder();
    const QString inProgramFolder = QDir(programFolder).filePath(name);
    // A copy in the shipped folder wins over the remembered folder, which it replaces.
    if (QFileInfo::exists(inProgramFolder))
        LangState::SetLanguageFolder(QFileInfo(inProgramFolder).absolutePath());
    const QString folder = LangState::LanguageFolder();
    if (folder.isEmpty() && !QFileInfo(name).isAbsolute())
        return;
    // filePath returns an absolute name as it is, so such a name works even with no folder
    // remembered.
    SetFile(TLngFile::Load(QDir(folder).filePath(name)));
}

void TDict::OnFileNameMessage(const QVariant& msg)
{
    if (msg.typeId() != QMetaType::QString)
        return;
    ReopenFile(msg.toString());
}

// Looks the text up whatever the current language is, and records no miss.
QString TDict::TranslateAdditional(const QString& text) const
{
    const auto file = File();
    QString translation;
    if (file && file->Read(kDictionary, Bracketed(text), &translation))
        return translation;
    return text;
}

// Falls back in steps: the language's own name, then DefLangName from the file, then "English".
QString TDict::DefLangOwnName() const
{
    const auto file = File();
    return file ? file->ReadText(kGeneral, QStringLiteral("DefLangOwnName"), DefLangName()) : DefLangName();
}

QString TDict::AddLangOwnName() const
{
    const auto file = File();
    return file ? file->ReadText(kGeneral, QStringLiteral("AddLangOwnName"), AddLangName()) : AddLangName();
}

QString TDict::DefLangName() const
{
    const auto file = File();
    const QString fallback = QStringLiteral("English");
    return file ? file->ReadText(kGeneral, QStringLiteral("DefLangName"), fallback) : fallback;
}

QString TDict::AddLangName() const
{
    const auto file = File();
    const QString fallback = QStringLiteral("Russian");
    return file ? file->ReadText(kGeneral, QStringLiteral("AddLangName"), fallback) : fallback;
}

bool TDict::AddLangHide() const
{
    const auto file = File();
    // Without a file, or without the entry, the additional language counts as hidden.
    return file ? file->ReadBool(kGeneral, QStringLiteral("AddLang_Hide"), true) : true;
}

bool TDict::IsOpen() const
{
    return File() != nullptr;
}

QString TDict::FileName() const
{
    const auto file = File();
    return file ? file->FileName() : QString();
}

QString TDict::DictionaryName() const
{
    QMutexLocker guard(&lock_);
    return dictionaryName_;
}

TDict& Dict()
{
    // Built on the first call; the static flag below lets the registration run once, after the
    // dictionary exists.
    static TDict dict;
    // The failure reports of every layer ("Error in ...") speak the user's language too.
    static const bool errorTexts = [] {
        SetErrorTextTranslator([](const QString& text) { return Dict().Translate(text); });
        return true;
    }();
    Q_UNUSED(errorTexts);
    return dict;
}
