// Stored password values are untrusted: a legacy block image, a sealed value, or the registry's hex text.
// First byte picks the reader; the rest is the stored value.

#include "config/Cfg.h"
#include "config/TRegFile.h"
#include "platform/secret/SecretBox.h"

#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

// A private folder with one key and one registry file, made once per process.
const QString& workFolder()
{
    static QTemporaryDir dir; // removed when the process ends
    static const QString folder = [] {
        const QString f = dir.path() + QLatin1Char('/');
        QByteArray sealed;
        SecretBox::Seal("warm-up", sealed, f + QStringLiteral("key"));
        return f;
    }();
    return folder;
}

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void checkBlock(const TPassBlock& block)
{
    for (int i = 0; i < TPassBlock::SlotCount; ++i)
        check(block.Slot(i).toUtf8().size() <= TPassBlock::SlotBytes);
    const QByteArray image = block.ToBytes();
    check(image.size() == TPassBlock::BlockBytes);
    TPassBlock again;
    check(again.FromBytes(image));
    for (int i = 0; i < TPassBlock::SlotCount; ++i)
        check(again.Slot(i) == block.Slot(i));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray value(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    switch (data[0] % 3) {
    case 0: {
        TPassBlock block;
        if (block.FromBytes(value))
            checkBlock(block);
        break;
    }
    case 1: {
        QByteArray plain;
        if (SecretBox::Open(value, plain, workFolder() + QStringLiteral("key")) == SecretBox::OpenResult::Ok) {
            TPassBlock block;
            if (block.FromBytes(plain))
                checkBlock(block);
        }
        break;
    }
    default: {
        TRegFile reg(workFolder() + QStringLiteral("fuzz.reg"));
        reg.OpenKey(QStringLiteral("Software\\Fuzz"), true);
        reg.WriteString(QStringLiteral("par.Self"), QString::fromLatin1(value));
        QByteArray out;
        if (reg.ReadBinary(QStringLiteral("par.Self"), out, 4096) == TRegFile::BinaryRead::Ok)
            check(out.size() <= 4096);
        break;
    }
    }
    return 0;
}
