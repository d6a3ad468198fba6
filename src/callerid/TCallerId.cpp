#include "callerid/TCallerId.h"

#include <QJsonDocument>
#include <QJsonObject>

QString CallerIdKindText(TCallerIdKind kind)
{
    switch (kind) {
    case TCallerIdKind::None: return {};
    case TCallerIdKind::Dtmf: return QStringLiteral("DTMF");
    case TCallerIdKind::FskBell202:
    case TCallerIdKind::FskV23: return QStringLiteral("FSK");
    }
    return {};
}

QString CallerIdStandardText(TCallerIdKind kind)
{
    switch (kind) {
    case TCallerIdKind::FskBell202: return QStringLiteral("Bell 202");
    case TCallerIdKind::FskV23: return QStringLiteral("V.23");
    default: return {};
    }
}

// All seven keys are present whatever was found; missing texts become empty strings. QJsonObject
// sorts its keys, so the output does not follow the order of insertion.
QString CallerIdJson(const TCallerId& id)
{
    QJsonObject o;
    o.insert(QStringLiteral("number"), id.number);
    o.insert(QStringLiteral("kind"), CallerIdKindText(id.kind));
    o.insert(QStringLiteral("standard"), CallerIdStandardText(id.kind));
    o.insert(QStringLiteral("date"), id.date);
    o.insert(QStringLiteral("time"), id.time);
    o.insert(QStringLiteral("name"), id.name);
    o.insert(QStringLiteral("withheld"), id.withheld);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}
