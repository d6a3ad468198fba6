#include "capture/ui/TNoiseTestWindow.h"

#include "controls/DialogRules.h"

#include "capture/Tfrm_SvVX.h"
#include "controls/ui/VisualControls.h"
#include "i18n/TDict.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QString tr_(const char* text)
{
    return Dict().Translate(QString::fromLatin1(text));
}
constexpr int TickMs = 100;
} // namespace

TNoiseTestWindow::TNoiseTestWindow(Tfrm_SvVX& vx, int ch, QWidget* parent)
    : QDialog(parent)
    , vx_(vx)
    , ch_(ch)
{
    setObjectName(QStringLiteral("frmTest"));
    setWindowTitle(DialogRules::Caption(QStringLiteral("Sound card testing")));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(tr_("Test is on! Keep silence!"), this);
    text->setAlignment(Qt::AlignCenter);
    QFont f = text->font();
    f.setBold(true);
    text->setFont(f);
    bar_ = new TPercentBar(this);
    bar_->setMinimumWidth(300);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(tr_("Cancel"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(text);
    layout->addWidget(bar_);
    layout->addWidget(buttons);
    tick_ = new QTimer(this);
    tick_->setInterval(TickMs);
    connect(tick_, &QTimer::timeout, this, [this] {
        elapsed_ += TickMs;
        bar_->SetPart(elapsed_, Tfrm_SvVX::NoiseTestMs);
        if (elapsed_ >= Tfrm_SvVX::NoiseTestMs)
            accept();
    });
}

bool TNoiseTestWindow::Run()
{
    // On refusal EndNoiseTest() must not be called, or it would end a test that is already
    // running.
    if (!vx_.BeginNoiseTest(ch_))
        return false;
    elapsed_ = 0;
    bar_->setValue(0);
    tick_->start();
    const bool done = exec() == QDialog::Accepted;
    // Reached after Cancel as well as after a full run, so the channel gets its mode back in both
    // cases.
    tick_->stop();
    vx_.EndNoiseTest();
    return done;
}

QString RunNoiseTest(Tfrm_SvVX& vx, int ch, QWidget* parent)
{
    if (vx.Mode(ch) != TRecMode::Off) {
        const QString question = tr_("Attention! Current recording will be stoped!%sContinue?")
                                     .replace(QStringLiteral("%s"), QStringLiteral("\n"));
        if (QMessageBox::warning(parent, QApplication::applicationName(), question,
                                 QMessageBox::Ok | QMessageBox::Cancel)
            != QMessageBox::Ok)
            return QString();
    }
    TNoiseTestWindow window(vx, ch, parent);
    if (!window.Run())
        return QString();
    QString text = Tfrm_SvVX::NoiseLevelText(vx.NoiseMaximum());
    QMessageBox::information(parent, QApplication::applicationName(), text);
    return text;
}
