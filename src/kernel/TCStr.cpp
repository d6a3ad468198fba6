/*
 * Static text helpers without state of their own: cutting and replacing at a match, completing
 * file name masks from a reference name, formatting and reading numbers, and repairing paths. The
 * name functions rest on splitName, whose three parts joined again give the input back.
 * ResolveAlias rewrites the mask's folder and hands the result to ResolveName. CommandArgument
 * joins unquoted arguments and passes them to LongName, which calls ResolveName with an empty
 * reference just to expand $(LOADER) and then walks the path's components on disk.
 */
#include "kernel/TCStr.h"

#include "kernel/TCApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cmath>

QString TCStr::Before(const QString& text, const QString& part, bool inclusive)
{
    // An empty part counts as not found: indexOf would report it at 0 and the result would be an
    // empty text.
    const qsizetype i = part.isEmpty() ? -1 : text.indexOf(part, 0, Qt::CaseInsensitive);
    if (i < 0)
        return text;
    return text.left(i + (inclusive ? part.size() : 0));
}

QString TCStr::After(const QString& text, const QString& part, bool inclusive)
{
    const qsizetype i = part.isEmpty() ? -1 : text.indexOf(part, 0, Qt::CaseInsensitive);
    if (i < 0)
        return text;
    return text.mid(inclusive ? i : i + part.size());
}

QString TCStr::ReplaceFirst(const QString& text, const QString& part, const QString& replacement)
{
    const qsizetype i = part.isEmpty() ? -1 : text.indexOf(part, 0, Qt::CaseInsensitive);
    if (i < 0)
        return text;
    QString out = text;
    return out.replace(i, part.size(), replacement);
}

namespace {

struct NameParts {
    QString folder; // with its trailing '/', or empty
    QString name; // without extension
    QString ext; // with its dot, or empty
};

NameParts splitName(const QString& path)
{
    NameParts p;
    // Without a '/' the index is -1, so the folder is empty and the file part starts at 0. Only
    // the last dot cuts: "a.b.wav" gives "a.b" and ".wav", and ".cfg" gives an empty name with the
    // extension ".cfg".
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    p.folder = path.left(slash + 1);
    const QString file = path.mid(slash + 1);
    const int dot = file.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        p.name = file;
    } else {
        p.name = file.left(dot);
        p.ext = file.mid(dot);
    }
    return p;
}

// '*' (before any '|') stands for the whole reference part; '|' (before any '*') for the reference part from
// the same character position on; an empty mask part takes the reference part.
QString substitute(const QString& mask, const QString& ref)
{
    if (mask.isEmpty())
        return ref;
    const int star = mask.indexOf(QLatin1Char('*'));
    const int bar = mask.indexOf(QLatin1Char('|'));
    QString out = mask;
    if (star >= 0 && (bar < 0 || star < bar))
        return out.replace(star, 1, ref);
    // The position in the mask is also the position in the reference: "ab|" with "xyz12" has the
    // bar at 2 and gives "ab" + "z12". A reference no longer than that adds nothing.
    if (bar >= 0 && (star < 0 || bar < star))
        return out.replace(bar, 1, ref.mid(bar));
    return out;
}

const QString kLoader = QStringLiteral("$(LOADER)");

} // namespace

QString TCStr::ResolveName(const QString& reference, const QString& mask)
{
    if (mask.isEmpty())
        return {};
    NameParts m = splitName(mask);
    QString ref = reference;
    // The size test comes first so that at() stays within the folder text. For "$(LOADER)/a.CFQ"
    // the folder is "$(LOADER)/"; cut by 10 characters it becomes empty, and the folder of
    // ExePath() is taken below.
    if (m.folder.startsWith(kLoader, Qt::CaseInsensitive) && m.folder.size() > kLoader.size()
        && (m.folder.at(kLoader.size()) == QLatin1Char('/') || m.folder.at(kLoader.size()) == QLatin1Char('\\'))) {
        m.folder = m.folder.mid(kLoader.size() + 1);
        ref = TCApp::ExePath();
    } else if (mask.startsWith(kLoader + QLatin1Char('\\'), Qt::CaseInsensitive)) {
        // "$(LOADER)\name" written on another system: the backslash is the folder separator here.
        m = splitName(mask.mid(kLoader.size() + 1));
        ref = TCApp::ExePath();
    }
    if (ref.isEmpty())
        return mask;
    const NameParts r = splitName(ref);
    QString folder = m.folder;
    if (folder.isEmpty()) {
        folder = r.folder;
    } else if (!r.folder.isEmpty()) {
        folder = QDir::cleanPath(QDir(r.folder).absoluteFilePath(folder));
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
    }
    const QString name = substitute(m.name, r.name);
    QString ext;
    if (m.ext.isEmpty())
        ext = r.ext;
    else
        ext = QLatin1Char('.') + substitute(m.ext.mid(1), r.ext.mid(1));
    return folder + name + ext;
}

QString TCStr::ResolveAlias(const QString& reference, const QString& mask, const QList<TAliasEntry>& aliases)
{
    QString m = mask;
    const QString folder = splitName(mask).folder;
    if (folder.startsWith(QLatin1Char('$'))) {
        for (const auto& a : aliases) {
            // The first entry in list order that begins the folder wins, so an alias that begins
            // another one has to come after it.
            if (!a.first.isEmpty() && folder.startsWith(a.first, Qt::CaseInsensitive)) {
                m = splitName(a.second).folder + m.mid(a.first.size());
                break;
            }
        }
    }
    return reference.isEmpty() ? m : ResolveName(reference, m);
}

QString TCStr::NameOnly(const QString& fileName)
{
    return splitName(fileName).name;
}

namespace {

// Delphi-style picture: digits '0' (always shown) and '#' (shown when significant), one '.', ',' anywhere in the
// integer part for thousands groups, any other characters kept as literal text around the number.
QString formatPicture(const QString& picture, double value)
{
    // The number's place runs from the first to the last picture character: "+##0.0 dB" splits
    // into "+", "##0.0" and " dB". Other characters inside that range are not copied to the
    // result.
    int first = -1, last = -1;
    for (int i = 0; i < picture.size(); ++i) {
        const QChar c = picture.at(i);
        if (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.') || c == QLatin1Char(',')) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return picture;
    const QString prefix = picture.left(first);
    const QString suffix = picture.mid(last + 1);
    const QString body = picture.mid(first, last - first + 1);
    const int dot = body.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? body : body.left(dot);
    const QString fracPart = dot < 0 ? QString() : body.mid(dot + 1);
    const bool thousands = intPart.contains(QLatin1Char(','));
    const int minInt = int(intPart.count(QLatin1Char('0')));
    int maxFrac = 0, minFrac = 0;
    // maxFrac counts the places and minFrac ends at the last '0', so "0.0#" gives 2 and 1: 2.5 is
    // shown as "2.5" and 2 as "2.0".
    for (QChar c : fracPart) {
        if (c == QLatin1Char('0') || c == QLatin1Char('#'))
            ++maxFrac;
        if (c == QLatin1Char('0'))
            minFrac = maxFrac;
    }
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("NAN") : (value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF"));

    // Round half away from zero at maxFrac digits.
    const double scale = std::pow(10.0, maxFrac);
    const double rounded = std::round(std::fabs(value) * scale) / scale;
    QString digits = QString::number(rounded, 'f', maxFrac);
    QString ip = digits, fp;
    if (maxFrac > 0) {
        ip = digits.section(QLatin1Char('.'), 0, 0);
        fp = digits.section(QLatin1Char('.'), 1, 1);
        while (fp.size() > minFrac && fp.endsWith(QLatin1Char('0')))
            fp.chop(1);
    }
    // A lone zero before the point is shown only when the picture has a '0' there: 0.5 with "#.0"
    // gives ".5". The test for an empty number below brings the "0" back when nothing else
    // remains.
    if (ip == QLatin1String("0") && minInt == 0)
        ip.clear();
    while (ip.size() < minInt)
        ip.prepend(QLatin1Char('0'));
    if (thousands) {
        // Commas go in from the right so that the positions still to come do not shift: "1234567"
        // gets them at 4 and then 1, giving "1,234,567".
        for (qsizetype i = ip.size() - 3; i > 0; i -= 3)
            ip.insert(i, QLatin1Char(','));
    }
    QString number = ip;
    if (!fp.isEmpty())
        number += QLatin1Char('.') + fp;
    if (number.isEmpty())
        number = QStringLiteral("0");
    // The sign follows the rounded value, so -0.04 with "0.0" gives "0.0" without a minus.
    const bool negative = value < 0 && rounded != 0.0;
    return (negative ? QStringLiteral("-") : QString()) + prefix + number + suffix;
}

} // namespace

QString TCStr::FloatToText(const QString& format, double value)
{
    QString picture = format;
    bool pad = false;
    if (picture.startsWith(QLatin1Char('L'), Qt::CaseInsensitive)) {
        picture.remove(0, 1);
        pad = true;
    }
    // Only the positive section of a "pos;neg;zero" picture is used.
    picture = picture.section(QLatin1Char(';'), 0, 0);
    QString text = formatPicture(picture, value);
    const int comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0 && !picture.contains(QLatin1Char(',')))
        text[comma] = QLatin1Char('.');
    // The width leaves out the 'L': "L##0.0" gives 5, so 2.5 becomes two spaces and "2.5".
    if (pad)
        text = PadLeft(text, QLatin1Char(' '), int(format.size() - 1));
    return text;
}

double TCStr::TextToFloat(const QString& text, double defaultValue)
{
    QString t = text.trimmed();
    // A text with thousands groups is not understood: "1,234.5" becomes "1.234.5", does not parse
    // and yields the default.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return defaultValue;
    return v;
}

QString TCStr::CommandArgument(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return {};
    const QString& first = arguments.first();
    if (first.startsWith(QLatin1Char('"')))
        return first.size() >= 2 ? first.mid(1, first.size() - 2) : QString();
    int n = 0;
    // The last argument with a dot is taken as the end of the file name: "My", "list.cfg", "-x"
    // give "My list.cfg". Without any dot n stays 0 and the first argument stands alone.
    for (int i = int(arguments.size()) - 1; i >= 0; --i) {
        if (arguments.at(i).contains(QLatin1Char('.'))) {
            n = i;
            break;
        }
    }
    return LongName(arguments.mid(0, n + 1).join(QLatin1Char(' ')));
}

QString TCStr::CommandArgument()
{
    return CommandArgument(QCoreApplication::arguments().mid(1));
}

QString TCStr::LongName(const QString& path)
{
    QString resolved = ResolveName(QString(), path);
    const int firstSlash = resolved.indexOf(QLatin1Char('/'));
    if (firstSlash < 0)
        return resolved;
    QString built = resolved.left(firstSlash + 1);
    const QStringList parts = resolved.mid(firstSlash + 1).split(QLatin1Char('/'));
    for (int i = 0; i < parts.size(); ++i) {
        const QString& part = parts.at(i);
        const QString rest = parts.mid(i).join(QLatin1Char('/'));
        // These are not names to look up and are copied as they stand; an empty last part comes
        // from a trailing '/', which is kept this way.
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) {
            if (i + 1 == parts.size())
                return built + part;
            built += part + QLatin1Char('/');
            continue;
        }
        const QString folder = built.isEmpty() ? QStringLiteral(".") : built;
        QString found;
        // The exact spelling is tried first, which saves listing the folder and lets it win over
        // an entry that differs only in case.
        if (QFileInfo::exists(built + part)) {
            found = part;
        } else {
            const QStringList entries =
                QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QString& e : entries) {
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    found = e;
                    break;
                }
            }
        }
        if (found.isEmpty())
            return built + rest;
        built += found;
        if (i + 1 < parts.size())
            built += QLatin1Char('/');
    }
    return built;
}

QString TCStr::AddBackslashShort(const QString& text)
{
    if (text.isEmpty() || text.endsWith(QLatin1Char(':')) || text.endsWith(QLatin1Char('/')))
        return text;
    return text + QLatin1Char('/');
}

QString TCStr::IncludeBackslash(const QString& text)
{
    if (text.isEmpty() || text.endsWith(QLatin1Char('/')) || text.endsWith(QLatin1Char('\\')))
        return text;
    return text + QLatin1Char('/');
}

// The field width of 8 with '0' as fill keeps the leading zeros: 5 gives "00000101".
QString TCStr::BitsText(quint8 value)
{
    return QStringLiteral("%1").arg(uint(value), 8, 2, QLatin1Char('0'));
}

QString TCStr::PadLeft(const QString& text, QChar pad, int width)
{
    if (text.size() >= width)
        return text;
    return QString(width - text.size(), pad) + text;
}
