#pragma once
// The two questions the configuration store asks at start-up. The windowed program installs an object that
// shows dialogs; without one (headless) the answers are "No" and the language of the system locale.

#include <QString>

class IConfigQuestions {
public:
    virtual ~IConfigQuestions() = default;
    // The start-up configuration file does not exist: browse for another one? Return true with the chosen
    // file name in `chosen` (it need not exist), false for No or a cancelled dialog.
    virtual bool BrowseOtherConfig(const QString& missingFile, const QString& firstFolder, const QString& extension,
                                   QString& chosen) = 0;
    // First start-up: pick the language. Returns 0 for the first language, 1 for the second.
    virtual int FirstStartLanguage(const QString& language0, const QString& language1) = 0;
};

// The headless answers: No, and the language of the system locale.
class THeadlessQuestions : public IConfigQuestions {
public:
    bool BrowseOtherConfig(const QString&, const QString&, const QString&, QString&) override { return false; }
    int FirstStartLanguage(const QString&, const QString&) override;
};

// The first start's language question, asked before a language is chosen: the same sentence in both languages,
// one line each, naming the two buttons it has (each language in its own name).
QString LanguageQuestionText(const QString& language0, const QString& language1);

// The questions object in use (never null: the headless answers unless another one is installed).
IConfigQuestions& ConfigQuestions();
// Installs the questions object (not owned); nullptr returns to the headless answers.
void SetConfigQuestions(IConfigQuestions* questions);
