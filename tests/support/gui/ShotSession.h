#pragma once
// What every picture-making tool starts with ("TOOL FOLDER [en|ru]"): an application home of its own, the
// offscreen platform unless one is set, the application, the output folder, and the dictionary and the program's
// language state in the language asked for. Pictures are named "NAME-LANG.png" in the output folder.

#include "i18n/LangState.h"
#include "i18n/TDict.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>
#include <memory>

class TShotSession {
public:
    TShotSession(int& argc, char** argv, const char* tool)
        : tool_(tool)
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("SORVA_HOME", Home().toUtf8());
        app_ = std::make_unique<QApplication>(argc, argv);
        app_->setApplicationName(QStringLiteral("Sorvane-VX"));
        const QStringList args = QCoreApplication::arguments();
        if (args.size() < 2) {
            std::fprintf(stderr, "usage: %s FOLDER [en|ru]\n", tool);
            return;
        }
        out_ = args[1] + QLatin1Char('/');
        lang_ = args.size() > 2 ? args[2] : QStringLiteral("en");
        QDir().mkpath(out_);
        const int language = lang_ == QLatin1String("ru") ? lnAdditional : lnDefault;
        Dict().UseDictionary(QLatin1String(kLanguageFileName));
        LangState::SetCurrentLanguage(language);
        Dict().SetLanguage(language);
        ok_ = true;
    }

    // False when the command line lacks the folder (the usage has been printed).
    bool Ok() const { return ok_; }
    // The application home, with its trailing separator.
    QString Home() const { return home_.path() + QLatin1Char('/'); }
    QString Lang() const { return lang_; }
    QString File(const QString& name) const { return out_ + name + QLatin1Char('-') + lang_ + QStringLiteral(".png"); }

    // Grabs the widget as it is drawn now into NAME-LANG.png; false (and said) when it cannot be written.
    bool Save(QWidget& w, const QString& name) const
    {
        const QString file = File(name);
        if (w.grab().save(file))
            return true;
        std::fprintf(stderr, "%s: cannot write %s\n", tool_, qPrintable(file));
        return false;
    }

private:
    const char* tool_;
    QTemporaryDir home_;
    std::unique_ptr<QApplication> app_;
    QString out_;
    QString lang_;
    bool ok_ = false;
};
