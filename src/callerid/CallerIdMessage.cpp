#include "callerid/CallerIdMessage.h"

namespace CallerIdMessage {

namespace {

constexpr uint8_t kSdmfCallerId = 0x04;
constexpr uint8_t kMdmfCallerId = 0x80;
constexpr uint8_t kFieldDateTime = 0x01;
constexpr uint8_t kFieldNumber = 0x02;
constexpr uint8_t kFieldNoNumber = 0x04;
constexpr uint8_t kFieldName = 0x07;

// Printable ASCII only: a field is shown and stored as text, never as raw bytes.
QString Text(const uint8_t* p, int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        if (p[i] >= 0x20 && p[i] < 0x7f)
            s += QChar(p[i]);
    return s.trimmed();
}

bool AllDigits(const uint8_t* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i] < '0' || p[i] > '9')
            return false;
    return true;
}

// "03151407" becomes date "03-15" and time "14:07". Anything but eight digits is passed over
// without failing the message, so its number still counts.
void SetDateTime(const uint8_t* p, int n, TCallerId* id)
{
    if (n != 8 || !AllDigits(p, n))
        return;
    const QString s = Text(p, n);
    id->date = s.mid(0, 2) + u'-' + s.mid(2, 2);
    id->time = s.mid(4, 2) + u':' + s.mid(6, 2);
}

void SetNumber(const uint8_t* p, int n, TCallerId* id)
{
    // A single "O" or "P" instead of digits: the network does not give the number.
    if (n == 1 && (p[0] == 'O' || p[0] == 'P')) {
        id->withheld = true;
        return;
    }
    id->number = Text(p, n);
}

} // namespace

bool Parse(const uint8_t* msg, int len, TCallerId* id)
{
    if (len < 2 || msg[1] != len - 2)
        return false;
    const uint8_t* body = msg + 2;
    const int bodyLen = len - 2;
    TCallerId out = *id;
    if (msg[0] == kSdmfCallerId) {
        if (bodyLen < 8)
            return false;
        SetDateTime(body, 8, &out);
        SetNumber(body + 8, bodyLen - 8, &out);
    } else if (msg[0] == kMdmfCallerId) {
        for (int pos = 0; pos < bodyLen;) {
            if (pos + 2 > bodyLen)
                return false;
            const uint8_t type = body[pos];
            const int n = body[pos + 1];
            const uint8_t* field = body + pos + 2;
            if (pos + 2 + n > bodyLen)
                return false;
            switch (type) {
            case kFieldDateTime: SetDateTime(field, n, &out); break;
            case kFieldNumber: SetNumber(field, n, &out); break;
            case kFieldNoNumber: out.withheld = true; break;
            case kFieldName: out.name = Text(field, n); break;
            default: break;
            }
            pos += 2 + n;
        }
    } else {
        return false;
    }
    *id = out;
    return true;
}

} // namespace CallerIdMessage
