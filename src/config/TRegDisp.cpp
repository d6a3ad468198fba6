/*
 * Carries one window's bounds and handlers through each configuration operation. When the master
 * runs defaults, a load or a save, the dispatcher borrows the master's INI and registry objects,
 * runs the geometry step and the handler, and drops the pointers again. SaveNow and LoadNow do the
 * same with local objects on the start-up file. A load applies the bounds before the handler runs,
 * so the handler finds them in place. Bounds and tool bar flags share one section, built from
 * object names.
 */
#include "config/TRegDisp.h"

#include "config/ConfigStore.h"
#include "config/SettingRanges.h"
#include "config/TRegFile.h"
#include "config/TRegMaster.h"
#include "kernel/TZnIniFile.h"
#include "kernel/ErrorNotifier.h"
#include "platform/Product.h"

#include <QList>
#include <QPair>
#include <QScopeGuard>

namespace {

const QString AppTitle = ProductName();
const QString CfgSection = QStringLiteral("Cfg");
const QString AutoSaveKey = QStringLiteral("AutoSave");

} // namespace

TRegDisp::TRegDisp(QObject* owner, TRegMaster* master)
    : QObject(owner)
    , master_(master ? master : &RegMaster())
{
    setObjectName(QStringLiteral("RegDisp"));
    master_->Register(this);
}

TRegDisp::~TRegDisp()
{
    if (master_)
        master_->Unregister(this);
}

// The section is built from live object names, so renaming the owner or its parent detaches the
// window from its stored values. A missing name leaves its part empty but keeps both backslashes:
// an owner "CfgRecord" without a parent gives the title followed by "\\CfgRecord".
QString TRegDisp::WindowSection() const
{
    const QObject* owner = parent();
    const QString ownerName = owner ? owner->objectName() : QString();
    const QObject* ownersOwner = owner ? owner->parent() : nullptr;
    const QString ownersOwnerName = ownersOwner ? ownersOwner->objectName() : QString();
    return AppTitle + QLatin1Char('\\') + ownersOwnerName + QLatin1Char('\\') + ownerName;
}

// An attached getter wins over everything kept here. Without one, the last bounds given to
// SetGeometry count, and before any such call the Dfl values do.
TWindowGeometry TRegDisp::Geometry() const
{
    if (geometryGetter_)
        return geometryGetter_();
    // A core object that was never placed has the designed bounds.
    if (!geometrySet_)
        return {DflLeft, DflTop, DflWidth, DflHeight, DflVisible};
    return geometry_;
}

// The copy is kept even when a setter is attached, so after a detach Geometry() gives the last
// bounds set here, not where the widget was moved since.
void TRegDisp::SetGeometry(const TWindowGeometry& g)
{
    geometry_ = g;
    geometrySet_ = true;
    if (geometrySetter_)
        geometrySetter_(g);
}

// Attaching applies nothing by itself: the setter first runs at the next SetGeometry.
void TRegDisp::SetGeometryTarget(std::function<TWindowGeometry()> getter,
                                 std::function<void(const TWindowGeometry&)> setter)
{
    geometryGetter_ = std::move(getter);
    geometrySetter_ = std::move(setter);
}

// Outside an operation, or while defaults run without an INI object, the caller's default comes
// back.
bool TRegDisp::LoadBarVisible(const QString& barName, bool defaultValue) const
{
    if (!ini_ || !parent())
        return defaultValue;
    return ini_->ReadBool(WindowSection(), barName, defaultValue);
}

void TRegDisp::SaveBarVisible(const QString& barName, bool visible)
{
    if (ini_ && parent())
        ini_->WriteBool(WindowSection(), barName, visible);
}

// The pointers are only borrowed: the master owns both objects and destroys them when its load or
// save ends.
void TRegDisp::takeOver(TRegMaster* master)
{
    ini_ = master ? master->Ini() : nullptr;
    reg_ = master ? master->Reg() : nullptr;
}

void TRegDisp::release()
{
    ini_ = nullptr;
    reg_ = nullptr;
}

void TRegDisp::applyDefaultGeometry()
{
    if (!KeepsBounds)
        return;
    applyKeptGeometry(DflLeft, DflTop, DflWidth, DflHeight, DflVisible);
}

// Starts from the current bounds and replaces only the flagged parts. With SavePos on and SaveSize
// off, a window at 10,10 sized 300x200 that is given 50,60 and 400x500 ends at 50,60, still
// 300x200.
void TRegDisp::applyKeptGeometry(int left, int top, int width, int height, bool visible)
{
    TWindowGeometry g = Geometry();
    if (SavePos) {
        g.Left = left;
        g.Top = top;
    }
    if (SaveSize) {
        g.Width = width;
        g.Height = height;
    }
    if (SaveVisible)
        g.Visible = visible;
    SetGeometry(g);
}

void TRegDisp::loadGeometry()
{
    if (!ini_ || !KeepsBounds)
        return;
    const QString s = WindowSection();
    const int left = ini_->ReadInteger(s, QStringLiteral("Left"), DflLeft);
    const int top = ini_->ReadInteger(s, QStringLiteral("Top"), DflTop);
    const int width = ini_->ReadInteger(s, QStringLiteral("Width"), DflWidth);
    const int height = ini_->ReadInteger(s, QStringLiteral("Height"), DflHeight);
    const bool visible = ini_->ReadBool(s, QStringLiteral("Visible"), DflVisible);
    applyKeptGeometry(left, top, width, height, visible);
}

// All five values are written whatever SavePos, SaveSize and SaveVisible say; those flags only
// filter what a load or the defaults apply.
void TRegDisp::saveGeometry()
{
    if (!ini_ || !KeepsBounds)
        return;
    try {
        const TWindowGeometry g = Geometry();
        ini_->WriteStrings(WindowSection(),
                           {{QStringLiteral("Left"), QString::number(g.Left)},
                            {QStringLiteral("Top"), QString::number(g.Top)},
                            {QStringLiteral("Width"), QString::number(g.Width)},
                            {QStringLiteral("Height"), QString::number(g.Height)},
                            {QStringLiteral("Visible"), g.Visible ? QStringLiteral("1") : QStringLiteral("0")}});
    } catch (...) {
        // A window whose bounds cannot be written keeps its old ones in the file.
    }
}

void TRegDisp::DoCompleteIni()
{
    if (OnCompleteIni)
        OnCompleteIni();
}

void TRegDisp::DoCompleteDflt()
{
    if (OnCompleteDflt)
        OnCompleteDflt();
}

void TRegDisp::DoCompleteLoad()
{
    if (OnCompleteLoad)
        OnCompleteLoad();
}

void TRegDisp::DoCompleteSave()
{
    if (OnCompleteSave)
        OnCompleteSave();
}

void TRegDisp::DoCfgDflt(TRegMaster* master)
{
    takeOver(master);
    // The guard clears the borrowed pointers even when a handler throws, since the exception goes
    // on to the master.
    const auto done = qScopeGuard([this] { release(); });
    if (OnCfgDflt) {
        applyDefaultGeometry();
        OnCfgDflt();
    }
}

void TRegDisp::DoCfgLoad(TRegMaster* master)
{
    takeOver(master);
    const auto done = qScopeGuard([this] { release(); });
    // The auto-save flag belongs to the whole program, so it is read even when no load handler is
    // wired; a missing key turns it on.
    if (ini_)
        SetAutoSave(ini_->ReadBool(CfgSection, AutoSaveKey, true));
    if (OnCfgLoad) {
        loadGeometry();
        OnCfgLoad(this);
    }
}

void TRegDisp::DoCfgSave(TRegMaster* master)
{
    takeOver(master);
    const auto done = qScopeGuard([this] { release(); });
    if (ini_)
        ini_->WriteBool(CfgSection, AutoSaveKey, AutoSaveOn());
    if (OnCfgSave) {
        OnCfgSave(this);
        saveGeometry();
    }
}

// Returns true without writing anything, bounds included, when no save handler is wired. Otherwise
// bounds and keys gather in one batch. Exceptions are caught here instead of passed on, so
// release() is reached and the batch is still committed. The result is true only if both the
// handler and the commit succeeded.
bool TRegDisp::SaveNow()
{
    if (!OnCfgSave)
        return true;
    TRegFile reg;
    TZnIniFile ini(StUpCfg());
    ini.BeginBatch();
    ini_ = &ini;
    reg_ = &reg;
    QString failure;
    try {
        saveGeometry();
        OnCfgSave(this);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("the window's handler failed");
    }
    release();
    // What the handler wrote before it failed is still saved; the failure is reported all the same.
    QString why;
    const bool written = ini.CommitBatch(&why);
    if (!failure.isEmpty())
        ShowErrorAndJournal(QStringLiteral("SaveNow"), WindowSection() + QStringLiteral(": ") + failure);
    if (!written)
        ReportUnsavedConfig(QStringLiteral("SaveNow"), ini.FileName(), why);
    return written && failure.isEmpty();
}

void TRegDisp::LoadNow()
{
    TRegFile reg;
    TZnIniFile ini(StUpCfg());
    ini.BeginBatch(TZnIniFile::BatchUse::ForReading); // the numbers brought into range stay in memory
    ApplySettingRanges(ini);
    ini_ = &ini;
    reg_ = &reg;
    // Declared after ini and reg, so it runs before they are destroyed and the members never point
    // at dead objects.
    const auto done = qScopeGuard([this] { release(); });
    if (OnCfgLoad) {
        loadGeometry();
        OnCfgLoad(this);
    }
}

// The result can be dropped because SaveNow reports its own failures.
void TRegDisp::CaptionDragEnded()
{
    if (AutoSavePos && SavePos)
        SaveNow();
}
