#pragma once
// A number box whose value belongs to a setting: what is typed (Enter, leaving the box) or stepped is handed to
// the setting's store, which may refuse it; a refused value is named in a message (the store's text, which gives
// the field and its range) and the box shows the stored value again. The box itself takes any number, so a value
// out of range is never silently clamped into something the user did not type.

#include "controls/ui/VisualControls.h"

#include <functional>

class TCheckedBox : public TNumberBox {
    Q_OBJECT
public:
    explicit TCheckedBox(QWidget* parent = nullptr, int decimals = 0);

    // Stores the value; false with the reason when the value cannot be used.
    std::function<bool(double value, QString* problem)> Store;
    // The stored value.
    std::function<double()> Stored;
    // Shows a refusal; a warning box by default (tests replace it).
    std::function<void(const QString& problem)> OnRefused;

    // Shows the stored value.
    void Reload();

private:
    void onValue(double value);
    bool loading_ = false;
};
