#include "kernel/IniDocument.h"

namespace {

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniDocument IniDocument::Parse(const QByteArray& bytes)
{
    IniDocument doc;
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF")) {
        data.remove(0, 3);
        doc.bom_ = true;
    }
    if (data.contains("\r\n"))
        doc.eol_ = "\r\n";
    Section* current = nullptr;
    qsizetype from = 0;
    while (from < data.size()) {
        qsizetype end = data.indexOf('\n', from);
        if (end < 0)
            end = data.size();
        QByteArray raw = data.mid(from, end - from);
        from = end + 1;
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString text = QString::fromUtf8(raw);
        const QString t = text.trimmed();
        if (t.startsWith(QLatin1Char('['))) {
            const int close = t.indexOf(QLatin1Char(']'));
            const QString name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
            doc.sections_.push_back(Section{name, raw, false, {}});
            current = &doc.sections_.back();
            continue;
        }
        Line line;
        line.raw = raw;
        const int eq = text.indexOf(QLatin1Char('='));
        if (eq > 0 && !t.startsWith(QLatin1Char(';'))) {
            line.key = text.left(eq).trimmed();
            line.value = text.mid(eq + 1).trimmed();
        }
        (current ? current->lines : doc.preamble_).push_back(line);
    }
    return doc;
}

QByteArray IniDocument::Serialize() const
{
    QByteArray out;
    if (bom_)
        out += "\xEF\xBB\xBF";
    auto putLine = [&](const Line& l) {
        out += l.fresh ? (l.key + QLatin1Char('=') + l.value).toUtf8() : l.raw;
        out += eol_;
    };
    for (const Line& l : preamble_)
        putLine(l);
    for (const Section& s : sections_) {
        out += s.fresh ? (QLatin1Char('[') + s.name + QLatin1Char(']')).toUtf8() : s.header;
        out += eol_;
        for (const Line& l : s.lines)
            putLine(l);
    }
    return out;
}

IniDocument::Section* IniDocument::find(const QString& name)
{
    if (!indexed_) {
        index_.clear();
        // Backwards: the first section of a name is the one a lookup finds.
        for (size_t i = sections_.size(); i-- > 0;)
            index_.insert(sections_[i].name.toCaseFolded(), i);
        indexed_ = true;
    }
    const auto it = index_.constFind(name.toCaseFolded());
    return it == index_.constEnd() ? nullptr : &sections_[*it];
}

const IniDocument::Section* IniDocument::find(const QString& name) const
{
    return const_cast<IniDocument*>(this)->find(name);
}

QString IniDocument::Value(const QString& section, const QString& key) const
{
    const Section* s = find(section);
    if (!s)
        return {};
    for (const Line& l : s->lines)
        if (l.isKey() && sameName(l.key, key))
            return l.value.isNull() ? QStringLiteral("") : l.value;
    return {};
}

void IniDocument::SetValue(const QString& section, const QString& key, const QString& value)
{
    const QString sec = CleanSectionName(section);
    const QString k = CleanKey(key);
    const QString v = CleanValue(value);
    if (k.isEmpty())
        return;
    Section* s = find(sec);
    if (!s) {
        sections_.push_back(Section{sec, QByteArray(), true, {}});
        s = &sections_.back();
        if (indexed_)
            index_.insert(sec.toCaseFolded(), sections_.size() - 1);
    }
    int lastKey = -1;
    for (int i = 0; i < int(s->lines.size()); ++i) {
        Line& l = s->lines[size_t(i)];
        if (!l.isKey())
            continue;
        if (sameName(l.key, k)) {
            if (l.value == v.trimmed() && !l.fresh)
                return; // unchanged: the line keeps its bytes
            l.value = v;
            l.fresh = true; // written anew as key=value
            return;
        }
        lastKey = i;
    }
    // A new key goes after the section's last key, before trailing blank lines and comments.
    int at = lastKey + 1;
    if (lastKey < 0) {
        at = 0;
        while (at < int(s->lines.size()) && !s->lines[size_t(at)].raw.trimmed().isEmpty()
               && !s->lines[size_t(at)].fresh)
            ++at;
    }
    s->lines.insert(s->lines.begin() + at, Line{QByteArray(), true, k, v});
}

bool IniDocument::RemoveKey(const QString& section, const QString& key)
{
    Section* s = find(section);
    if (!s)
        return false;
    for (auto it = s->lines.begin(); it != s->lines.end(); ++it) {
        if (it->isKey() && sameName(it->key, key)) {
            s->lines.erase(it);
            return true;
        }
    }
    return false;
}

bool IniDocument::RemoveSection(const QString& section)
{
    bool removed = false;
    for (auto it = sections_.begin(); it != sections_.end();) {
        if (sameName(it->name, section)) {
            it = sections_.erase(it);
            removed = true;
            indexed_ = false;
        } else {
            ++it;
        }
    }
    return removed;
}

bool IniDocument::HasSection(const QString& section) const
{
    return find(section) != nullptr;
}

QStringList IniDocument::SectionNames() const
{
    QStringList names;
    for (const Section& s : sections_)
        names << s.name;
    return names;
}

QStringList IniDocument::Keys(const QString& section) const
{
    QStringList keys;
    if (const Section* s = find(section))
        for (const Line& l : s->lines)
            if (l.isKey())
                keys << l.key;
    return keys;
}

QStringList IniDocument::KeyValueLines(const QString& section) const
{
    QStringList out;
    if (const Section* s = find(section))
        for (const Line& l : s->lines)
            if (l.isKey())
                out << l.key + QLatin1Char('=') + l.value;
    return out;
}

QString IniDocument::CleanSectionName(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    n.replace(QLatin1Char(']'), QLatin1Char(')'));
    return n.trimmed();
}

QString IniDocument::CleanKey(const QString& key)
{
    QString k = key;
    k.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    k.replace(QLatin1Char('='), QLatin1Char('_'));
    k = k.trimmed();
    if (k.startsWith(QLatin1Char('[')) || k.startsWith(QLatin1Char(';')))
        k.prepend(QLatin1Char('_'));
    return k;
}

QString IniDocument::CleanValue(const QString& value)
{
    QString v = value;
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return v;
}
