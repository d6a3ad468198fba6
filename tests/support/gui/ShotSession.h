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
        : m_tool(tool)
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("SORVA_HOME", Home().toUtf8());
        m_app = std::make_unique<QApplication>(argc, argv);
        m_app->setApplicationName(QStringLiteral("Sorvane-VX"));
        const QStringList args = QCoreApplication::arguments();
        if (args.size() < 2) {
            std::fprintf(stderr, "usage: %s FOLDER [en|ru]\n", tool);
            return;
        }
        m_out = args[1] + QLatin1Char('/');
        m_lang = args.size() > 2 ? args[2] : QStringLiteral("en");
        QDir().mkpath(m_out);
        const int language = m_lang == QLatin1String("ru") ? lnAdditional : lnDefault;
        Dict().UseDictionary(QLatin1String(kLanguageFileName));
        LangState::SetCurrentLanguage(language);
        Dict().SetLanguage(language);
        m_ok = true;
    }

    // False when the command line lacks the folder (the usage has been printed).
    bool Ok() const { return m_ok; }
    // The application home, with its trailing separator.
    QString Home() const { return m_home.path() + QLatin1Char('/'); }
    QString Lang() const { return m_lang; }
    QString File(const QString& name) const
    {
        return m_out + name + QLatin1Char('-') + m_lang + QStringLiteral(".png");
    }

    // Grabs the widget as it is drawn now into NAME-LANG.png; false (and said) when it cannot be written.
    bool Save(QWidget& w, const QString& name) const
    {
        const QString file = File(name);
        if (w.grab().save(file))
            return true;
        std::fprintf(stderr, "%s: cannot write %s\n", m_tool, qPrintable(file));
        return false;
    }

private:
    const char* m_tool;
    QTemporaryDir m_home;
    std::unique_ptr<QApplication> m_app;
    QString m_out;
    QString m_lang;
    bool m_ok = false;
};
