#pragma once
// Process-wide language state shared by the dictionary and every window's translator.

#include <QString>

// The two languages of the user interface.
enum TLangName { lnDefault = 0, lnAdditional = 1 };

// The name of the language file the program ships.
inline constexpr const char* kLanguageFileName = "SvVX.lng";

// Hub keys: a new language number, and a new language file name.
inline constexpr const char* kLangsKey = "TLangs";
inline constexpr const char* kLangsFileNameKey = "TLangsFileName";

namespace LangState {

// The current language (0 default, 1 additional); 0 until set. Any thread may read it.
int CurrentLanguage();
void SetCurrentLanguage(int language);

// Any non-zero language number means the additional language.
inline int Normalized(int language)
{
    return language == 0 ? lnDefault : lnAdditional;
}

// The folder in which a language file was last found (ending with '/'); empty until then.
QString LanguageFolder();
void SetLanguageFolder(const QString& folder);

// The language file name last set at run time.
QString LastFileName();
void SetLastFileName(const QString& name);

// The folder of the shipped language files: the resource folder + "lng/".
QString ProgramLanguageFolder();

// Back to the state of a fresh start (tests).
void Reset();

} // namespace LangState
