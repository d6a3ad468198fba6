#pragma once
// The configuration store's two start-up questions as dialogs on the desktop: which language at the first start
// (two buttons named by the languages), and whether to look for another configuration file when the start-up
// file is missing (Yes/No, then a file dialog). Installed by the windowed program; the headless one answers by
// itself.

#include "config/ConfigQuestions.h"

class TConfigQuestionDialogs : public IConfigQuestions {
public:
    bool BrowseOtherConfig(const QString& missingFile, const QString& firstFolder, const QString& extension,
                           QString& chosen) override;
    int FirstStartLanguage(const QString& language0, const QString& language1) override;
};
