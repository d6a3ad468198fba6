#pragma once
// The texts of the web pages: English keys, translated from the language file's dictionary (SvVX.lng), served
// to the pages as /texts/en.json and /texts/ru.json.

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace WebTexts {

// Every text the pages show, in English.
QStringList Keys();

// {English: text in the language} for "en" or "ru"; lngFolder holds SvVX.lng (ending with '/'). A text the file
// has no entry for stays English.
QJsonObject Table(const QString& language, const QString& lngFolder);

} // namespace WebTexts
