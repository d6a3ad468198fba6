/*
 * Holds the list of page texts and builds a lookup table from it for a requested language. Table
 * walks the same list that Keys returns, so the tables of all languages have identical keys, and a
 * new page text has to be added to kTexts to appear in them.
 */
#include "web/WebTexts.h"

#include "i18n/TLngFile.h"
#include "i18n/LangState.h"

namespace {

// The English texts of the pages; the Russian ones are in the language file's [Dictionary].
const char* const kTexts[] = {
    "Sorvane-VX calls",
    "Sign in",
    "User name",
    "Sign out",
    "Days",
    "Calls",
    "Calls of the day",
    "All channels",
    "From",
    "Until",
    "Apply",
    "Play",
    "Speed",
    "Download WAV",
    "Download MP3",
    "Save the comment",
    "The comment is saved",
    "Wrong user name or password",
    "Too many failed sign-ins; wait and try again",
    "Not allowed for your account",
    "Back to the days",
    "Back to the calls",
    "No calls",
    "Loading...",
    "Audit log",
    "The audit log is intact",
    "The audit log is damaged",
    "Event",
    "Address",
    "Sort",
    "Descending",
    "The sound of this call cannot be read",
    "The table is busy; try again in a moment",
    "The disk is full or cannot be written; nothing was changed",
    "Call",
    "Position",
    "Waveform",
    "Language",
    "seconds",
    "Search all days",
    "Words",
    "Find",
    "Password",
    "Time",
    "Date   Time",
    "Length",
    "Channel",
    "Ph.No",
    "Comment",
    "Pause",
    "Error",
    "Live",
    "Channels now",
    "Not listening",
    "Waiting for sound",
    "Recording",
    "Line lost",
    "Level",
    "The recorder does not run",
    "Updated every second",
};

} // namespace

namespace WebTexts {

QStringList Keys()
{
    QStringList out;
    for (const char* t : kTexts)
        out << QString::fromUtf8(t);
    return out;
}

// Any language but "ru" gets the English table, where "Play" maps to "Play"; no error tells the
// caller that the language is unknown.
QJsonObject Table(const QString& language, const QString& lngFolder)
{
    QJsonObject out;
    std::shared_ptr<const TLngFile> file;
    // The language file is loaded only for Russian. While the pointer is null, each key becomes
    // its own value below.
    if (language == QLatin1String("ru"))
        file = TLngFile::Load(lngFolder + QLatin1String(kLanguageFileName));
    for (const QString& key : Keys()) {
        // Dictionary entries are named by the English text in angle brackets, so "Play" is looked
        // up as "<Play>". The plain key is passed as the fallback, without the brackets, so an
        // untranslated text reaches the page unchanged.
        out.insert(key,
                   file ? file->ReadText(QStringLiteral("Dictionary"), QLatin1Char('<') + key + QLatin1Char('>'), key)
                        : key);
    }
    return out;
}

} // namespace WebTexts
