// Feeds arbitrary bytes to the language file reader and reads the values the program asks for.
#include "i18n/TLngFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > size_t(TLngFile::kMaxBytes))
        return 0;
    const auto lng = TLngFile::FromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    QString value;
    lng->Read(QStringLiteral("Dictionary"), QStringLiteral("<Run>"), &value);
    lng->ReadText(QStringLiteral("General"), QStringLiteral("DefLangName"), QStringLiteral("English"));
    lng->ReadBool(QStringLiteral("General"), QStringLiteral("AddLang_Hide"), true);
    lng->Read(QStringLiteral("frm_SvMain_Caption_Additional"), QStringLiteral("znB_Exit"), &value);
    return 0;
}
