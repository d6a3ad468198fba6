/*
 * Reads INI text into records that refer back to the original bytes, so that lines nobody edits
 * are written out as they were, apart from their line ends. Parse keeps the bytes in text_, the
 * lines of the sections in parsed_ and a range of parsed_ for each section. An edit puts its text
 * into fresh_, which the line then refers to by number; adding or removing a line first gives the
 * section its own copy of its lines. Lookups by section go through find and its hash index, filled
 * on demand. Serialize joins original bytes and fresh lines again.
 */
#include "kernel/IniDocument.h"

#include <QAnyStringView>

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The ASCII characters that QString::trimmed strips as well, so the byte path and the QString path
// agree on what a blank is for ASCII text.
bool asciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The index code shifts these hashes right by 32 bits, so size_t has to be 64 bits wide.
constexpr size_t kFnvBasis = 0xcbf29ce484222325ull;
constexpr size_t kFnvPrime = 0x100000001b3ull;

char16_t asciiLower(char16_t u)
{
    return u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u;
}

// Whether ASCII bytes and a text are the same without regard to case: 1 yes, 0 no, -1 the text is not ASCII
// (then QString's comparison decides).
int asciiSame(const char* p, qsizetype n, QStringView text)
{
    if (text.size() != n) {
        for (const QChar c : text)
            if (c.unicode() >= 0x80)
                return -1;
        return 0;
    }
    // A mismatch does not end the loop, because a character beyond ASCII further on must still
    // give -1. Such a character can equal an ASCII letter when case is ignored: the Kelvin sign
    // U+212A folds to k.
    int same = 1;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u >= 0x80)
            return -1;
        if (same && asciiLower(char16_t(uchar(p[i]))) != asciiLower(u))
            same = 0;
    }
    return same;
}

} // namespace

// ---- reading and writing the text ----------------------------------------------------------------------

IniDocument IniDocument::Parse(const QByteArray& bytes)
{
    IniDocument doc;
    // Lines and headers are recorded as offsets into text_, not as pointers, so they still hold
    // after the document is copied or moved.
    doc.text_ = bytes;
    const char* data = doc.text_.constData();
    const qsizetype size = doc.text_.size();
    qsizetype from = 0;
    if (doc.text_.startsWith("\xEF\xBB\xBF")) {
        from = 3;
        doc.bom_ = true;
    }
    // Room for every line at once: a large file is not moved from place to place while it is read. The same
    // pass finds the line end the file uses ("\r\n" once anywhere makes it the document's).
    {
        size_t lines = 0, headers = 0;
        bool crlf = false;
        for (qsizetype at = from; at < size;) {
            qsizetype first = at;
            while (first < size && (data[first] == ' ' || data[first] == '\t'))
                ++first;
            if (first < size && data[first] == '[')
                ++headers;
            ++lines;
            const char* nl = static_cast<const char*>(std::memchr(data + at, '\n', size_t(size - at)));
            crlf = crlf || (nl && nl > data && nl[-1] == '\r');
            at = nl ? nl - data + 1 : size;
        }
        if (crlf)
            doc.eol_ = "\r\n";
        // The counts are only an estimate: a '[' behind a vertical tab is not counted as a header
        // above but is read as one below. The vectors then simply grow.
        doc.parsed_.reserve(lines - std::min(lines, headers));
        doc.sections_.reserve(headers);
    }
    // Points to the newest section. Adding a section may move the whole vector, but current is set
    // again right after it, so it does not dangle.
    Section* current = nullptr;
    while (from < size) {
        const char* nl = static_cast<const char*>(std::memchr(data + from, '\n', size_t(size - from)));
        const qsizetype end = nl ? nl - data : size;
        qsizetype stop = end;
        if (stop > from && data[stop - 1] == '\r')
            --stop;
        const qsizetype at = from;
        const int length = int(stop - at);
        // When the last line has no line break, end equals size, from goes past it and the loop
        // stops.
        from = end + 1;
        bool ascii = true;
        for (qsizetype i = at; i < stop && ascii; ++i)
            ascii = uchar(data[i]) < 0x80;
        if (!ascii) {
            // Texts beyond ASCII go the whole way through QString, whose idea of a blank is wider.
            const QString text = QString::fromUtf8(data + at, length);
            const QString t = text.trimmed();
            if (t.startsWith(QLatin1Char('['))) {
                const int close = int(t.indexOf(QLatin1Char(']')));
                Section& s = doc.addSection(at, length);
                s.name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
                s.ownName = true;
                current = &s;
                continue;
            }
            // A '=' byte is a '=' in any UTF-8, valid or not: its place in the bytes splits the key from the value.
            Line line{at, length, -1, -1};
            const char* eq = static_cast<const char*>(std::memchr(data + at, '=', size_t(length)));
            if (eq && eq > data + at && !t.startsWith(QLatin1Char(';'))
                && !QString::fromUtf8(data + at, eq - (data + at)).trimmed().isEmpty())
                line.eq = int(eq - (data + at));
            doc.addParsed(current, line);
            continue;
        }
        qsizetype first = at;
        while (first < stop && asciiSpace(data[first]))
            ++first;
        if (first < stop && data[first] == '[') {
            qsizetype last = stop;
            while (last > first && asciiSpace(data[last - 1]))
                --last;
            const char* close = static_cast<const char*>(std::memchr(data + first, ']', size_t(last - first)));
            // "[ Main ] x" gives bytes 2 to 5, "Main"; text after the ']' stays only in the
            // header's bytes. Without a ']' the name runs to the last character that is not blank.
            qsizetype nameAt = first + 1, nameEnd = close ? close - data : last;
            while (nameAt < nameEnd && asciiSpace(data[nameAt]))
                ++nameAt;
            while (nameEnd > nameAt && asciiSpace(data[nameEnd - 1]))
                --nameEnd;
            Section& s = doc.addSection(at, length);
            s.nameAt = nameAt;
            s.nameLength = int(nameEnd - nameAt);
            current = &s;
            continue;
        }
        // The two -1 stand for "no key" and "not a fresh line". Blank lines, comments and other
        // text without a key keep them and are stored so that Serialize can write them back in
        // place.
        Line line{at, length, -1, -1};
        const char* eq = static_cast<const char*>(std::memchr(data + at, '=', size_t(length)));
        // A key line: a '=' after a key that is not all blanks, the line not a comment.
        if (eq && eq > data + at && data[first] != ';' && data + first < eq)
            line.eq = int(eq - (data + at));
        doc.addParsed(current, line);
    }
    return doc;
}

QByteArray IniDocument::Serialize() const
{
    // The size first (the program's lines at their longest in UTF-8): the text is made in one piece of memory.
    qsizetype size = text_.size() + 3 + eol_.size() * qsizetype(1 + sections_.size());
    for (const FreshLine& f : fresh_)
        size += 3 * (f.key.size() + f.value.size() + 1) + eol_.size();
    for (const Section& s : sections_)
        if (s.fresh)
            size += 3 * (s.name.size() + 2) + eol_.size();
    QByteArray out;
    out.reserve(size);
    if (bom_)
        out += "\xEF\xBB\xBF";
    // Lines as read that follow each other in the text, each with the document's line end, go out as one piece.
    const char* data = text_.constData();
    const qsizetype eolSize = eol_.size();
    // With runEnd at -1 no run is open, and no line offset can match it by chance.
    qsizetype runAt = 0, runEnd = -1;
    const auto flush = [&] {
        if (runEnd > runAt)
            out.append(data + runAt, runEnd - runAt);
        runEnd = -1;
    };
    // Extends the pending run when the line starts exactly where the run ends. With "\n" as line
    // end, "a=1" at 0 opens the run 0 to 4, and "b=2" at 4 extends it to 8, so both go out in one
    // append. A line followed by a different line end, or by none at the end of the text, is
    // copied alone and gets the document's line end.
    const auto putRead = [&](qsizetype at, int length) {
        const qsizetype end = at + length;
        if (end + eolSize <= text_.size() && std::memcmp(data + end, eol_.constData(), size_t(eolSize)) == 0) {
            if (runEnd != at) {
                flush();
                runAt = at;
            }
            runEnd = end + eolSize;
            return;
        }
        flush();
        out.append(data + at, length);
        out += eol_;
    };
    const auto putLine = [&](const Line& l) {
        if (l.fresh < 0) {
            putRead(l.at, l.length);
            return;
        }
        // The pending run must go out before the new text, or the lines would change their order.
        flush();
        const FreshLine& f = fresh_[size_t(l.fresh)];
        out += (f.key + QLatin1Char('=') + f.value).toUtf8();
        out += eol_;
    };
    for (const Line& l : preamble_)
        putLine(l);
    for (const Section& s : sections_) {
        if (s.fresh) {
            flush();
            out += (QLatin1Char('[') + s.name + QLatin1Char(']')).toUtf8();
            out += eol_;
        } else {
            putRead(s.headerAt, s.headerLength);
        }
        for (const Line& l : linesOf(s))
            putLine(l);
    }
    flush();
    return out;
}

// ---- sections ------------------------------------------------------------------------------------------

QString IniDocument::nameOf(const Section& s) const
{
    // ownName marks names held as text: those from headers beyond ASCII and those SetValue made.
    // The others are plain ASCII bytes in text_, which Latin-1 decodes exactly.
    return s.ownName ? s.name : QString::fromLatin1(text_.constData() + s.nameAt, s.nameLength);
}

bool IniDocument::nameIs(const Section& s, const QString& name) const
{
    if (s.ownName)
        return sameName(s.name, name);
    const int same = asciiSame(text_.constData() + s.nameAt, s.nameLength, name);
    if (same >= 0)
        return same == 1;
    return QAnyStringView::compare(QLatin1String(text_.constData() + s.nameAt, s.nameLength), name, Qt::CaseInsensitive)
        == 0;
}

// The hash of a name as the comparison sees it: ASCII folds by itself, any other text through QString's case
// folding.
size_t IniDocument::hashOf(QStringView name)
{
    size_t h = kFnvBasis;
    for (const QChar c : name) {
        if (c.unicode() >= 0x80) {
            // One character beyond ASCII discards the partial hash and starts over on the folded
            // text. A name that folds to plain ASCII thus gets the hash of its ASCII twin, which
            // the index needs to find names the comparison calls equal.
            h = kFnvBasis;
            for (const QChar f : name.toString().toCaseFolded())
                h = (h ^ f.unicode()) * kFnvPrime;
            return h;
        }
        h = (h ^ asciiLower(c.unicode())) * kFnvPrime;
    }
    return h;
}

size_t IniDocument::hashOf(const Section& s) const
{
    if (s.ownName)
        return hashOf(QStringView(s.name));
    // Hashes the bytes in place, without making a QString. The result must equal that of the text
    // version for the same name, or find would look in the wrong slots.
    size_t h = kFnvBasis;
    const char* p = text_.constData() + s.nameAt;
    for (int i = 0; i < s.nameLength; ++i)
        h = (h ^ asciiLower(char16_t(uchar(p[i])))) * kFnvPrime;
    return h;
}

// A slot of the index: the low half of the name's hash above, section index + 1 below (0: an empty slot).
static uint64_t slotOf(size_t hash, size_t section)
{
    // A hash whose low half is 0x12345678 gives 0x1234567800000001 for section 0; the + 1 keeps
    // that section apart from an empty slot.
    return (uint64_t(uint32_t(hash)) << 32) | uint64_t(section + 1);
}

// Puts section i into the index unless an earlier section of the same name is there (the first one wins).
void IniDocument::indexSection(size_t i) const
{
    // The mask works as a remainder only because the table size is a power of two.
    const size_t mask = index_.size() - 1;
    const size_t h = hashOf(sections_[i]);
    for (size_t slot = (h >> 32 ^ h) & mask;; slot = (slot + 1) & mask) {
        const uint64_t taken = index_[slot];
        if (taken == 0) {
            index_[slot] = slotOf(h, i);
            return;
        }
        // Equal half hashes do not prove equal names, so the names are compared too. A repeated
        // name gets no slot: lookups and edits reach the first section only.
        if (uint32_t(taken >> 32) == uint32_t(h) && nameIs(sections_[uint32_t(taken) - 1], nameOf(sections_[i])))
            return;
    }
}

IniDocument::Section* IniDocument::find(const QString& name)
{
    // Filled to at most a half, so that a lookup ends after a slot or two.
    if (indexed_ != sections_.size() || index_.empty()) {
        // 7 sections need 16 slots; 10 need 2 * 10 + 2 = 22, rounded up to 32. The empty slots
        // that remain also end the probing loops, which have no other stop for an unknown name.
        const size_t wanted = std::max<size_t>(16, std::bit_ceil(2 * sections_.size() + 2));
        if (index_.size() < wanted) {
            // A new size changes the mask and with it the start slots, so indexing begins again at
            // section 0. When the size still suffices, only the sections added since the last
            // lookup are put in.
            index_.assign(wanted, 0);
            indexed_ = 0;
        }
        for (; indexed_ < sections_.size(); ++indexed_)
            indexSection(indexed_);
    }
    // The probe order must match indexSection step for step. The returned pointer holds only until
    // sections_ changes.
    const size_t mask = index_.size() - 1;
    const size_t h = hashOf(QStringView(name));
    for (size_t slot = (h >> 32 ^ h) & mask;; slot = (slot + 1) & mask) {
        const uint64_t taken = index_[slot];
        if (taken == 0)
            return nullptr;
        if (uint32_t(taken >> 32) != uint32_t(h))
            continue;
        Section& s = sections_[uint32_t(taken) - 1];
        if (nameIs(s, name))
            return &s;
    }
}

const IniDocument::Section* IniDocument::find(const QString& name) const
{
    // The lookup may fill index_ and indexed_ even on a const document.
    return const_cast<IniDocument*>(this)->find(name);
}

IniDocument::Section& IniDocument::addSection(qsizetype headerAt, int headerLength)
{
    Section& s = sections_.emplace_back();
    s.headerAt = headerAt;
    s.headerLength = headerLength;
    // The lines to come start at the present end of parsed_. Since Parse adds lines only to the
    // newest section, first and count describe a range without gaps.
    s.first = parsed_.size();
    return s;
}

void IniDocument::addParsed(Section* section, const Line& line)
{
    // Lines before the first header belong to no section: lookups do not see them, Serialize
    // writes them first.
    if (!section) {
        preamble_.push_back(line);
        return;
    }
    parsed_.push_back(line);
    ++section->count;
}

std::span<const IniDocument::Line> IniDocument::linesOf(const Section& s) const
{
    if (s.owned)
        return s.own;
    return std::span<const Line>(parsed_.data() + s.first, s.count);
}

std::span<IniDocument::Line> IniDocument::linesOf(Section& s)
{
    if (s.owned)
        return s.own;
    // Writes through this span land in parsed_ itself. Changing a line in place is fine, as ranges
    // do not overlap; adding or removing one has to go through ownLines.
    return std::span<Line>(parsed_.data() + s.first, s.count);
}

std::vector<IniDocument::Line>& IniDocument::ownLines(Section& s)
{
    if (!s.owned) {
        // Inserting into or erasing from parsed_ would shift the ranges of the sections behind
        // this one, hence the copy.
        s.own.assign(parsed_.begin() + qsizetype(s.first), parsed_.begin() + qsizetype(s.first + s.count));
        s.owned = true;
    }
    return s.own;
}

// ---- keys ----------------------------------------------------------------------------------------------

QString IniDocument::keyOf(const Line& l) const
{
    if (l.fresh >= 0)
        return fresh_[size_t(l.fresh)].key;
    return l.eq > 0 ? QString::fromUtf8(text_.constData() + l.at, l.eq).trimmed() : QString();
}

QString IniDocument::valueOf(const Line& l) const
{
    if (l.fresh >= 0)
        return fresh_[size_t(l.fresh)].value;
    if (l.eq <= 0)
        return QString();
    // For "a = 5" eq is 2, so two bytes from offset 3 are decoded and trimmed to "5". A fresh
    // line, by contrast, gives its value with the blanks it was set with.
    const QString value = QString::fromUtf8(text_.constData() + l.at + l.eq + 1, l.length - l.eq - 1).trimmed();
    return value.isNull() ? QStringLiteral("") : value;
}

bool IniDocument::keyIs(const Line& l, const QString& key) const
{
    if (l.fresh >= 0)
        return sameName(fresh_[size_t(l.fresh)].key, key);
    if (l.eq <= 0)
        return false;
    const char* p = text_.constData() + l.at;
    qsizetype b = 0, e = l.eq;
    while (b < e && asciiSpace(p[b]))
        ++b;
    while (e > b && asciiSpace(p[e - 1]))
        --e;
    // Only the key's bytes count here; a value beyond ASCII does not force the slower text
    // comparison.
    for (qsizetype i = b; i < e; ++i)
        if (uchar(p[i]) >= 0x80)
            return sameName(keyOf(l), key);
    const int same = asciiSame(p + b, e - b, key);
    if (same >= 0)
        return same == 1;
    return QAnyStringView::compare(QLatin1String(p + b, e - b), key, Qt::CaseInsensitive) == 0;
}

QString IniDocument::Value(const QString& section, const QString& key) const
{
    const Section* s = find(section);
    if (!s)
        return {};
    for (const Line& l : linesOf(*s))
        if (l.isKey() && keyIs(l, key)) {
            // Null is reserved for "no such key". A fresh line may hold a null value, so it is
            // turned into an empty one here.
            const QString value = valueOf(l);
            return value.isNull() ? QStringLiteral("") : value;
        }
    return {};
}

void IniDocument::SetValue(const QString& section, const QString& key, const QString& value)
{
    // The cleaned names are what gets stored: a key set as "a=b" is found afterwards as "a_b".
    const QString sec = CleanSectionName(section);
    const QString k = CleanKey(key);
    const QString v = CleanValue(value);
    if (k.isEmpty())
        return;
    Section* s = find(sec);
    if (!s) {
        // A new section has no range in parsed_, so it owns its lines from the start. The next
        // find sees that indexed_ lags behind the section count and indexes it.
        Section added;
        added.name = sec;
        added.ownName = true;
        added.fresh = true;
        added.owned = true;
        sections_.push_back(std::move(added));
        s = &sections_.back();
    }
    int lastKey = -1;
    const std::span<Line> lines = linesOf(*s);
    for (int i = 0; i < int(lines.size()); ++i) {
        Line& l = lines[size_t(i)];
        if (!l.isKey())
            continue;
        if (keyIs(l, k)) {
            // Values of read lines come trimmed, so the new one is trimmed for the comparison:
            // setting "5" on "a =  5" leaves the line as it is.
            if (l.fresh < 0 && valueOf(l) == v.trimmed())
                return; // unchanged: the line keeps its bytes
            if (l.fresh < 0) {
                // The key keeps the spelling of the file, not the caller's: setting "run" to 2 on
                // "Run = 1" writes "Run=2". Lines refer to fresh_ by number, so its growth does
                // not disturb them.
                fresh_.push_back({keyOf(l), v}); // written anew as key=value
                l.fresh = int(fresh_.size() - 1);
            } else {
                fresh_[size_t(l.fresh)].value = v;
            }
            return;
        }
        lastKey = i;
    }
    // A new key goes after the section's last key, before trailing blank lines and comments.
    int at = lastKey + 1;
    if (lastKey < 0) {
        // In a section without keys the new one goes behind the leading comments: with "; note"
        // and a blank line, at becomes 1, between the two.
        at = 0;
        while (at < int(lines.size()) && lines[size_t(at)].fresh < 0 && !bytesOf(lines[size_t(at)]).trimmed().isEmpty())
            ++at;
    }
    fresh_.push_back({k, v});
    // This may copy the lines elsewhere, so the place is carried over as an index; the span taken
    // above must not be used after the insertion.
    std::vector<Line>& own = ownLines(*s);
    own.insert(own.begin() + at, Line{0, 0, -1, int(fresh_.size() - 1)});
}

bool IniDocument::RemoveKey(const QString& section, const QString& key)
{
    Section* s = find(section);
    if (!s)
        return false;
    const std::span<const Line> lines = linesOf(*s);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].isKey() && keyIs(lines[i], key)) {
            // The index found in the span is valid in the copy too, since ownLines keeps the
            // order. Only this first match is erased.
            std::vector<Line>& own = ownLines(*s);
            own.erase(own.begin() + qsizetype(i));
            return true;
        }
    }
    return false;
}

bool IniDocument::RemoveSection(const QString& section)
{
    bool removed = false;
    // Takes out every section of the name, not just the indexed one, or a later one would come to
    // light. Their lines stay in parsed_ unused, so the ranges of the other sections still hold.
    for (auto it = sections_.begin(); it != sections_.end();) {
        if (nameIs(*it, section)) {
            it = sections_.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    if (removed) {
        index_.clear(); // the sections after it moved
        indexed_ = 0;
    }
    return removed;
}

bool IniDocument::HasSection(const QString& section) const
{
    return find(section) != nullptr;
}

QStringList IniDocument::SectionNames() const
{
    // A name that occurs twice is listed twice, while Keys and KeyValueLines give the first
    // section's lines for both.
    QStringList names;
    names.reserve(qsizetype(sections_.size()));
    for (const Section& s : sections_)
        names << nameOf(s);
    return names;
}

QStringList IniDocument::SectionNamesStartingWith(const QString& prefix) const
{
    QStringList names;
    for (const Section& s : sections_) {
        bool match = false;
        if (s.ownName) {
            match = s.name.startsWith(prefix, Qt::CaseInsensitive);
        } else if (s.nameLength >= prefix.size()) {
            const char* p = text_.constData() + s.nameAt;
            // Compares just the first prefix.size() bytes; the length check above keeps this
            // within the name. An empty prefix matches.
            const int same = asciiSame(p, prefix.size(), prefix);
            match = same >= 0 ? same == 1 : QLatin1String(p, s.nameLength).startsWith(prefix, Qt::CaseInsensitive);
        }
        if (match)
            names << nameOf(s);
    }
    return names;
}

QStringList IniDocument::keyTexts(const QString& section, bool withValues) const
{
    // Repeated keys are all listed, in file order, whereas Value stops at the first.
    QStringList out;
    if (const Section* s = find(section))
        for (const Line& l : linesOf(*s))
            if (l.isKey())
                out << (withValues ? keyOf(l) + QLatin1Char('=') + valueOf(l) : keyOf(l));
    return out;
}

QStringList IniDocument::Keys(const QString& section) const
{
    return keyTexts(section, false);
}

QStringList IniDocument::KeyValueLines(const QString& section) const
{
    return keyTexts(section, true);
}

QString IniDocument::CleanSectionName(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Parse ends a name at the first ']', so one inside the name would cut it short when read
    // again.
    n.replace(QLatin1Char(']'), QLatin1Char(')'));
    return n.trimmed();
}

QString IniDocument::CleanKey(const QString& key)
{
    QString k = key;
    k.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Parse splits at the first '=', which therefore cannot be part of a key.
    k.replace(QLatin1Char('='), QLatin1Char('_'));
    k = k.trimmed();
    // Tested after trimming, because Parse skips leading blanks before it looks for a header or a
    // comment: " [x=1" becomes "_[x_1" and is read back as a key.
    if (k.startsWith(QLatin1Char('[')) || k.startsWith(QLatin1Char(';')))
        k.prepend(QLatin1Char('_'));
    return k;
}

QString IniDocument::CleanValue(const QString& value)
{
    QString v = value;
    // A line break would let the rest of the value be read as a line of its own; "\r\n" becomes
    // two blanks. A '=' may stay, as it comes after the one that splits.
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return v;
}
