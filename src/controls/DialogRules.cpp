#include "controls/DialogRules.h"

#include "i18n/TDict.h"
#include "kernel/TCStr.h"
#include "platform/Product.h"

namespace DialogRules {

bool PasswordNeeded(const QString& expected)
{
    return !expected.isEmpty();
}

bool PasswordAccepted(const QString& expected, const QString& typed)
{
    return expected.compare(typed, Qt::CaseSensitive) == 0;
}

QString KindCaption(const QString& title, const QString& kind)
{
    return title + QStringLiteral(" - ") + Dict().Translate(kind);
}

QString Caption(const QString& what)
{
    return KindCaption(ProductName(), what);
}

QString ChosenFolder(const QString& folder, int maxLength)
{
    const QString f = TCStr::AddBackslashShort(folder);
    // The cut comes last, so it can take the separator off again: with maxLength 3, "abc" plus its
    // separator goes back to "abc".
    return maxLength > 0 ? f.left(maxLength) : f;
}

QString CreateFolderQuestion(const QString& path)
{
    return Dict().Translate(QStringLiteral("The folder")) + QStringLiteral(" \"") + path + QStringLiteral("\" ")
        + Dict().Translate(QStringLiteral("does not exist. Do you want the folder to be created?"));
}

} // namespace DialogRules
