#pragma once
// "Health": the line supervision thresholds of the channel chosen on the page, the repeat interval and the
// alert routes (journal, desktop, webhook, mail, metrics file). Each value goes into the health core's
// settings when it is typed and takes effect at once; the configuration keeps it with the other windows'.
// Opening the page asks the administrator password when one is set.

#include "config/ui/TSettingsPage.h"

#include <vector>

class QCheckBox;
class QLineEdit;
class QSpinBox;
class TCheckedBox;
class Tfrm_SvHealth;
struct THealthChannel;
struct THealthRange;

class THealthPage final : public TSettingsPage {
    Q_OBJECT
public:
    explicit THealthPage(TSettingsDialog& dialog);
    void Update() override;

    QSpinBox* ChannelBox() const { return channel_; }
    QLineEdit* WebhookEdit() const { return webhook_; }

private:
    // A number of the chosen channel's thresholds, checked against its range.
    template <typename T>
    TCheckedBox* channelNumber(const char* name, const char* label, const char* field, const THealthRange& range,
                               T THealthChannel::*member, int decimals = 0);
    Tfrm_SvHealth* health() const;
    void changed();

    QSpinBox* channel_ = nullptr;
    std::vector<TCheckedBox*> numbers_;
    QCheckBox* journal_ = nullptr;
    QCheckBox* desktop_ = nullptr;
    QLineEdit* webhook_ = nullptr;
    QLineEdit* mailTo_ = nullptr;
    QLineEdit* metrics_ = nullptr;
};
