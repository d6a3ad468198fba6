/*
 * Builds a form whose controls write straight into the settings of the health instance and pass
 * them on through changed(), with no separate confirming step. A number box gets a Stored function
 * that reads its setting and a Store function that checks the range, writes and returns whether
 * the value was accepted. Update fills the controls from the settings, and the handlers of the
 * check boxes and text fields do nothing while filling() holds. Without a health instance the page
 * is disabled and its handlers write nothing.
 */
#include "health/ui/THealthPage.h"

#include "config/SettingRanges.h"
#include "config/ui/TSettingsDialog.h"
#include "controls/ui/ObjectName.h"
#include "controls/ui/TCheckedBox.h"
#include "health/Tfrm_SvHealth.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QUrl>

#include <cmath>
#include <type_traits>

THealthPage::THealthPage(TSettingsDialog& dialog)
    : TSettingsPage(dialog, TOptPage::Health)
{
    auto* form = new QFormLayout(this);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    channel_ = named(new QSpinBox(this), "InV_HlChannel");
    channel_->setRange(1, MaxChannels);
    labelled("Lbl_HlChannel", channel_);
    // The boxes hold no channel of their own, so choosing another channel only needs a reload. The
    // repeat interval is in the list too and simply shows the same value again.
    connect(channel_, &QSpinBox::valueChanged, this, [this] {
        for (TCheckedBox* b : numbers_)
            b->Reload();
    });
    channelNumber("InV_HlDeadMin", "Lbl_HlDeadMin", "Dead line after, min", DeadMinRange, &THealthChannel::DeadMin);
    channelNumber("InV_HlFloorDb", "Lbl_HlFloorDb", "Noise floor, dB", FloorDbRange, &THealthChannel::FloorDb);
    channelNumber("InV_HlWorkFrom", "Lbl_HlWorkFrom", "Working hours from", HourRange, &THealthChannel::WorkFrom);
    channelNumber("InV_HlWorkTo", "Lbl_HlWorkTo", "Working hours to", HourRange, &THealthChannel::WorkTo);
    channelNumber("InV_HlStuckMin", "Lbl_HlStuckMin", "Stuck open: one recording over, min", StuckMinRange,
                  &THealthChannel::StuckMin);
    channelNumber("InV_HlStuckPct", "Lbl_HlStuckPct", "Stuck open: active over, % of an hour", PercentRange,
                  &THealthChannel::StuckPct);
    // The one channel threshold given a decimal place.
    channelNumber("InV_HlClipPct", "Lbl_HlClipPct", "Clipping over, % of a minute", PercentRange,
                  &THealthChannel::ClipPct, 1);

    auto* repeat = checkedBox(this, "InV_HlRepeatMin");
    repeat->Stored = [this] { return health() ? double(health()->Settings.RepeatMin) : 0.0; };
    repeat->Store = [this](double v, QString* p) {
        if (!health()
            || !CheckTypedValue(tr_("Repeat alerts every, min"), v, RepeatMinRange.min, RepeatMinRange.max, p))
            return false;
        // Rounds to the nearest whole minute, halves upwards for positive values: 4.5 is stored as
        // 5.
        health()->Settings.RepeatMin = int(std::lround(v));
        changed();
        return true;
    };
    labelled("Lbl_HlRepeatMin", repeat);
    numbers_.push_back(repeat);

    journal_ = named(new QCheckBox(this), "znB_HlJournal");
    desktop_ = named(new QCheckBox(this), "znB_HlDesktop");
    form->addRow(journal_);
    form->addRow(desktop_);
    for (QCheckBox* b : {journal_, desktop_}) {
        // toggled also fires when code sets a box, and this handler stores both boxes. Run in the
        // middle of Update, it would put the desktop box's old state over its setting, hence the
        // filling() test.
        connect(b, &QCheckBox::toggled, this, [this] {
            if (filling() || !health())
                return;
            health()->Settings.ToJournal = journal_->isChecked();
            health()->Settings.ToDesktop = desktop_->isChecked();
            changed();
        });
    }
    webhook_ = named(new QLineEdit(this), "InV_HlWebhook");
    webhook_->setPlaceholderText(QStringLiteral("https://"));
    labelled("Lbl_HlWebhook", webhook_);
    mailTo_ = named(new QLineEdit(this), "InV_HlMailTo");
    labelled("Lbl_HlMailTo", mailTo_);
    metrics_ = named(new QLineEdit(this), "InV_HlMetrics");
    labelled("Lbl_HlMetrics", metrics_);
    connect(webhook_, &QLineEdit::editingFinished, this, [this] {
        if (filling() || !health())
            return;
        const QString text = webhook_->text().trimmed();
        const QUrl url(text);
        // An empty text is accepted and clears the address. A text such as "example/hook" has no
        // scheme and is refused, and the field goes back to the stored address.
        if (!text.isEmpty()
            && (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))) {
            dialog_.Refused(tr_("The webhook address must start with http:// or https://"));
            webhook_->setText(health()->Settings.WebhookUrl);
            return;
        }
        health()->Settings.WebhookUrl = text;
        changed();
    });
    connect(mailTo_, &QLineEdit::editingFinished, this, [this] {
        if (filling() || !health())
            return;
        // simplified() also reduces inner runs of white space to one space, while the file name
        // below is only trimmed at its ends and keeps its inner spaces.
        health()->Settings.MailTo = mailTo_->text().simplified();
        changed();
    });
    connect(metrics_, &QLineEdit::editingFinished, this, [this] {
        if (filling() || !health())
            return;
        health()->Settings.MetricsFile = metrics_->text().trimmed();
        changed();
    });
}

// Looked up at each use instead of being kept, so the handlers can test for a missing instance
// every time.
Tfrm_SvHealth* THealthPage::health() const
{
    return Tfrm_SvHealth::Instance();
}

// Callers must have checked that health() is not null.
void THealthPage::changed()
{
    health()->Apply();
}

// The member pointer selects the threshold, and the channel is read from channel_ at each call, so
// one box serves all channels. The field text is captured as a bare pointer and must outlive the
// page; the callers pass string literals.
template <typename T>
TCheckedBox* THealthPage::channelNumber(const char* name, const char* label, const char* field,
                                        const THealthRange& range, T THealthChannel::*member, int decimals)
{
    auto* b = checkedBox(this, name, decimals);
    b->Stored = [this, member] {
        return health() ? double(health()->Settings.Channel[size_t(channel_->value())].*member) : 0.0;
    };
    b->Store = [this, field, range, member](double v, QString* p) {
        // The check comes before the write, so a refused value leaves the setting as it was.
        if (!health() || !CheckTypedValue(tr_(field), v, range.min, range.max, p))
            return false;
        T& value = health()->Settings.Channel[size_t(channel_->value())].*member;
        // Whole-number members are rounded, because a plain conversion would cut 2.9 down to 2;
        // other members take the value as typed.
        if constexpr (std::is_integral_v<T>)
            value = T(std::lround(v));
        else
            value = v;
        changed();
        return true;
    };
    labelled(label, b);
    numbers_.push_back(b);
    return b;
}

void THealthPage::Update()
{
    setEnabled(health() != nullptr);
    if (!health())
        return;
    // channel_ keeps its choice, so the page shows the same channel as before.
    for (TCheckedBox* b : numbers_)
        b->Reload();
    const THealthSettings& s = health()->Settings;
    journal_->setChecked(s.ToJournal);
    desktop_->setChecked(s.ToDesktop);
    webhook_->setText(s.WebhookUrl);
    mailTo_->setText(s.MailTo);
    metrics_->setText(s.MetricsFile);
}
