#include "shell/ShortcutList.h"

#include <algorithm>

void TShortcutList::Add(const QString& window, const QString& action, const QStringList& keys)
{
    QStringList sequences;
    for (const QString& key : keys)
        if (!key.trimmed().isEmpty() && !sequences.contains(key.trimmed()))
            sequences.append(key.trimmed());
    if (sequences.isEmpty())
        return;
    const TShortcutRow row{window, PlainText(action), sequences.join(QStringLiteral(", "))};
    if (std::find(rows_.begin(), rows_.end(), row) != rows_.end())
        return;
    // After the last row of the same window, so each window's rows stay together.
    auto at = rows_.end();
    for (auto it = rows_.begin(); it != rows_.end(); ++it)
        if (it->window == window)
            at = it + 1;
    rows_.insert(at, row);
    for (const QString& key : sequences)
        entries_.push_back({window, row.action, key});
}

QStringList TShortcutList::Conflicts() const
{
    QStringList out;
    for (size_t i = 0; i < entries_.size(); ++i)
        for (size_t j = i + 1; j < entries_.size(); ++j) {
            const TEntry& a = entries_[i];
            const TEntry& b = entries_[j];
            if (a.window == b.window && a.key == b.key && a.action != b.action) {
                const QString conflict = a.window + QStringLiteral(": ") + a.key;
                if (!out.contains(conflict))
                    out.append(conflict);
            }
        }
    return out;
}

QString TShortcutList::PlainText(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&'))
                out += QLatin1Char('&'), ++i;
            continue;
        }
        out += text[i];
    }
    out = out.trimmed();
    if (out.endsWith(QStringLiteral("...")))
        out.chop(3);
    return out.trimmed();
}

QString TShortcutList::WindowName(const QString& title, const QString& productName)
{
    const QString prefix = productName + QStringLiteral(" - ");
    return title.startsWith(prefix) ? title.mid(prefix.size()) : title;
}
