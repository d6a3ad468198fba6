/*
 * Sets the captions and hints of an owner's child objects from a language file. Children are
 * matched by objectName, and the two name lists in List decide who gets a caption and who a hint;
 * AddControls fills them while setting the design texts. A file name message only opens the file
 * and marks the texts for renewal; they change at the next language message or Refresh. Apply does
 * the work and ends by calling OnLangChange.
 */
#include "i18n/TLangs.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaProperty>

namespace {

// Checks the stored type itself, so a string "1", which toInt would convert, is not taken for a
// language.
bool IsIntegerMessage(const QVariant& msg)
{
    switch (msg.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return true;
    default: return false;
    }
}

// Sets a writable string property; false when the object has none of that name.
bool SetTextProperty(QObject* object, const char* name, const QString& value)
{
    const QMetaObject* meta = object->metaObject();
    const int index = meta->indexOfProperty(name);
    if (index < 0)
        return false;
    const QMetaProperty property = meta->property(index);
    if (!property.isWritable() || property.metaType().id() != QMetaType::QString)
        return false;
    return property.write(object, value);
}

// QObject::inherits looks through the base classes too, so a QPushButton matches "QAbstractButton"
// and no widget header is needed here.
bool InheritsAny(const QObject* object, std::initializer_list<const char*> classNames)
{
    for (const char* name : classNames)
        if (object->inherits(name))
            return true;
    return false;
}

// A menu separator keeps its "-" for ever.
bool IsSeparator(const QObject* object)
{
    if (object->property("separator").toBool())
        return true;
    // A property the object lacks reads as an empty string, so it does not match.
    return object->property("text").toString() == QLatin1String("-")
        || object->property("caption").toString() == QLatin1String("-");
}

} // namespace

TLangs::TLangs(QObject* owner, const QString& subKey, const QString& fileName, TMessenger& hub)
    : QObject(owner)
    , subKey_(subKey)
    , fileName_(fileName)
    , hub_(hub)
{
    hub_.Subscribe(QString::fromLatin1(kLangsKey), tMsgProc(this, &TLangs::OnLanguageMessage));
    hub_.Subscribe(QString::fromLatin1(kLangsFileNameKey), tMsgProc(this, &TLangs::OnFileNameMessage));
    OpenFile();
}

TLangs::~TLangs()
{
    hub_.Unsubscribe(QString::fromLatin1(kLangsKey), tMsgProc(this, &TLangs::OnLanguageMessage));
    hub_.Unsubscribe(QString::fromLatin1(kLangsFileNameKey), tMsgProc(this, &TLangs::OnFileNameMessage));
}

void TLangs::SetFileName(const QString& fileName)
{
    // fileName_ is not touched here: it changes when the message arrives in OnFileNameMessage, as
    // it does in the other subscribers on this hub.
    hub_.Send(QString::fromLatin1(kLangsFileNameKey), QVariant(fileName));
}

void TLangs::SetDesignFilePath(const QString& folder)
{
    designFilePath_ = folder;
    // The design folder is only a fallback, so a file already open stays.
    if (!file_)
        OpenFile();
}

void TLangs::SetApplier(Applier applier)
{
    applier_ = std::move(applier);
}

void TLangs::AddControls(const TControlText* texts, size_t count)
{
    QObject* owner = parent();
    for (size_t i = 0; i < count && owner; ++i) {
        const TControlText& t = texts[i];
        const QString name = QString::fromLatin1(t.name);
        QObject* control = owner->findChild<QObject*>(name);
        // A name without a matching child is skipped and does not enter the lists.
        if (!control)
            continue;
        const QString caption = t.caption ? QString::fromUtf8(t.caption) : QString();
        const QString hint = t.hint ? QString::fromUtf8(t.hint) : QString();
        // A null pointer means the control has no such text and stays off that list; an empty
        // string still counts as a text and is set.
        if (t.caption && !List.CaptNames.contains(name))
            List.CaptNames << name;
        if (t.hint && !List.HintNames.contains(name))
            List.HintNames << name;
        DefaultApplier(control, t.caption ? &caption : nullptr, t.hint ? &hint : nullptr);
    }
}

void TLangs::OpenFile()
{
    // Dropped first, so each early return leaves no file open, not the previous one.
    file_.reset();
    if (fileName_.isEmpty())
        return;
    QString candidate = QDir(LangState::ProgramLanguageFolder()).filePath(fileName_);
    // The design folder is consulted only when the program's folder lacks the file.
    if (!QFileInfo::exists(candidate) && !designFilePath_.isEmpty())
        candidate = QDir(designFilePath_).filePath(fileName_);
    if (!QFileInfo::exists(candidate))
        return;
    file_ = TLngFile::Load(candidate);
    if (file_)
        LangState::SetLanguageFolder(QFileInfo(candidate).absolutePath());
}

void TLangs::OnFileNameMessage(const QVariant& msg)
{
    if (msg.typeId() != QMetaType::QString)
        return;
    fileName_ = msg.toString();
    OpenFile();
    LangState::SetLastFileName(fileName_);
    // Lets the same language through once more: with 1 already applied, a new file followed by
    // another message 1 would otherwise be skipped and the old texts would stay.
    reapply_ = true;
}

void TLangs::OnLanguageMessage(const QVariant& msg)
{
    if (!IsIntegerMessage(msg))
        return;
    const int n = LangState::Normalized(msg.toInt());
    if (n == lastApplied_ && !reapply_)
        return;
    language_ = static_cast<TLangName>(n);
    lastApplied_ = n;
    // The message alone is enough to change the process-wide number, even if its sender did not
    // store it.
    LangState::SetCurrentLanguage(n);
    reapply_ = false;
    // Without a file the number is still remembered, but Apply and with it OnLangChange do not
    // run.
    if (file_)
        Apply();
}

void TLangs::Refresh()
{
    if (fileName_.isEmpty())
        return;
    // Takes the number from LangState and skips the check for a repeated language, so controls
    // added since the last run get their texts too.
    language_ = static_cast<TLangName>(LangState::CurrentLanguage());
    Apply();
}

void TLangs::Apply()
{
    const bool additional = language_ != lnDefault;
    // The default language is read from the file as well, which is how switching back restores its
    // texts. With subKey_ "X", language 1 reads captions from "XCaption_Additional" and language 0
    // from "XCaption_Default".
    const QString captionSection =
        subKey_ + (additional ? QStringLiteral("Caption_Additional") : QStringLiteral("Caption_Default"));
    const QString hintSection =
        subKey_ + (additional ? QStringLiteral("Hint_Additional") : QStringLiteral("Hint_Default"));
    QObject* owner = parent();
    if (file_ && owner) {
        // The search is recursive, so controls nested in panels are found; objects without a name
        // are passed over.
        const QList<QObject*> controls = owner->findChildren<QObject*>();
        for (QObject* control : controls) {
            const QString name = control->objectName();
            if (name.isEmpty())
                continue;
            const bool captioned = List.CaptNames.contains(name, Qt::CaseInsensitive);
            const bool hinted = List.HintNames.contains(name, Qt::CaseInsensitive);
            if (!captioned && !hinted)
                continue;
            QString caption;
            QString hint;
            // A missing or damaged entry leaves the control's text as it is.
            const bool hasCaption = captioned && file_->Read(captionSection, name, &caption);
            const bool hasHint = hinted && file_->Read(hintSection, name, &hint);
            if (!hasCaption && !hasHint)
                continue;
            // A null pointer tells the applier to leave that text alone, which differs from an
            // empty translation.
            const QString* c = hasCaption ? &caption : nullptr;
            const QString* h = hasHint ? &hint : nullptr;
            if (applier_)
                applier_(control, c, h);
            else
                DefaultApplier(control, c, h);
        }
    }
    if (OnLangChange)
        OnLangChange(this);
}

void TLangs::DefaultApplier(QObject* control, const QString* caption, const QString* hint)
{
    // The hint comes first because the caption part below returns early for several kinds of
    // control, which still get their tooltip.
    if (hint)
        SetTextProperty(control, "toolTip", *hint);
    if (!caption)
        return;
    if (InheritsAny(control,
                    {"QComboBox", "QLineEdit", "QAbstractSpinBox", "QProgressBar", "QStatusBar", "QTextEdit",
                     "QPlainTextEdit"}))
        return; // these show data, not a caption
    if (IsSeparator(control))
        return;
    // An own "caption" property wins over Qt's text, title or windowTitle; those are tried only
    // when it is absent, read-only or not a string.
    if (SetTextProperty(control, "caption", *caption))
        return;
    if (InheritsAny(control, {"QAction", "QAbstractButton", "QLabel"})) {
        SetTextProperty(control, "text", *caption);
    } else if (InheritsAny(control, {"QGroupBox", "QMenu"})) {
        SetTextProperty(control, "title", *caption);
    } else if (InheritsAny(control, {"QToolBar", "QDockWidget"})) {
        SetTextProperty(control, "windowTitle", *caption);
    }
}
