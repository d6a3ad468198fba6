/*
 * Asks for a text and moves the grid to the next row whose comment holds it. FindNext offers the
 * last text, AskSearchText stores what the dialog returns, and the grid's FindValue does the
 * search. The kept text is one static shared by the process, so it outlives any window object.
 */
#include "browser/Tfrm_SvFndCom.h"

#include "db/TPVXGridModel.h"
#include "i18n/TDict.h"
#include "kernel/Journal.h"
#include "shell/Tfrm_SvMain.h"

namespace {
QString& searchText()
{
    static QString text;
    return text;
}
} // namespace

Tfrm_SvFndCom::Tfrm_SvFndCom(QObject* parent)
    : TWindowCore(
        QStringLiteral("frm_SvFndCom"),
        TWindowBounds{.SavePos = true, .Left = 100, .Top = 200, .Width = 200, .Height = 100, .Visible = false},
        TWindowEvents{.Dflt = true, .Load = true, .Save = true}, parent)
{
}

QString Tfrm_SvFndCom::SearchText()
{
    return searchText();
}

void Tfrm_SvFndCom::SetSearchText(const QString& text)
{
    searchText() = text.left(kMaxText);
}

bool Tfrm_SvFndCom::AskSearchText(QString& text)
{
    // The dialog edits a copy: on "Cancel" the caller's text and the kept text stay unchanged.
    QString edited = text;
    IFindCommentDialog* dialog = dialog_.Get();
    if (!dialog) {
        WriteLine(Dict().Translate(QStringLiteral("No window to ask: %1 (taken as No)")).arg(Caption()));
        return false;
    }
    if (!dialog->AskText(edited))
        return false;
    text = edited.left(kMaxText);
    SetSearchText(text);
    return true;
}

QString Tfrm_SvFndCom::Caption() const
{
    return Tfrm_SvMain::AppTitle() + QLatin1Char(' ') + Dict().Translate(QStringLiteral("- Find comment"));
}

bool Tfrm_SvFndCom::FindNext(TPVXGridModel& grid)
{
    // Cleared first, so a cancelled or empty search leaves no old message.
    lastOutcome_.clear();
    QString text = SearchText();
    if (!AskSearchText(text) || text.isEmpty())
        return false;
    if (grid.FindValue(TVariant(text), QStringLiteral("Comment"), QString(), Qt::CaseInsensitive))
        return true;
    lastOutcome_ = Dict().Translate(QStringLiteral("Not found: \"%1\"")).arg(text);
    return false;
}
