#include "player/ui/PlayFromDatabase.h"

#include "browser/Tfrm_SvDbGr.h"
#include "config/Cfg.h"
#include "i18n/TDict.h"
#include "player/PlaySelection.h"
#include "player/Tfrm_SvPlr.h"
#include "shell/Tfrm_SvMain.h"

#include <QMessageBox>
#include <QPointer>

void ConnectPlayToDatabase(Tfrm_SvDbGr& database, Tfrm_SvPlr& player, QWidget* messageParent)
{
    QPointer<QWidget> parent(messageParent);
    database.SetPlayHook([&database, &player, parent](TPVXTable& table, const std::vector<uint32_t>& recNos) {
        const TPlayRows chosen = RecordsOf(table, recNos, database.DbMode);
        TPlayRequest request;
        request.records = chosen.records;
        request.playFolder = Cfg.TmpPlay_Dir;
        request.external = Cfg.extPlr_On;
        request.externalProgram = Cfg.extPlr_Path;
        QString error;
        PlaySelected(player, request, &error);
        QStringList problems = chosen.problems;
        if (!error.isEmpty())
            problems.append(error);
        if (!problems.isEmpty())
            QMessageBox::warning(parent, Tfrm_SvMain::AppTitle(),
                                 Dict().Translate(QStringLiteral("Some records cannot be played:")) + QLatin1Char('\n')
                                     + problems.join(QLatin1Char('\n')));
    });
}
