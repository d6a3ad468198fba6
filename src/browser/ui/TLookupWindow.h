#pragma once
// The windows of the caller-ID lookup of the database window: the message shown while the lookup runs
// ("Cancel" only, kept in front, not modal) and the box that says the caller-ID server is not installed.

#include "browser/CallerIdFromDatabase.h"

#include <QPointer>

#include <memory>

class QMessageBox;
class QWidget;

// Neither box is shown yet.
std::unique_ptr<QMessageBox> NewLookupMessageWindow(QWidget* parent);
std::unique_ptr<QMessageBox> NewNotInstalledMessage(QWidget* parent);

// The lookup's window over parent (the database window), registered with the lookup while it lives.
class TLookupWindow final : public ILookupWindow {
public:
    TLookupWindow(TCallerIdFromDatabase& lookup, QWidget* parent);
    ~TLookupWindow();

    void Open(std::function<void()> cancel) override;
    void Close() override;
    void NotInstalled() override;

private:
    QPointer<QWidget> parent_;
    std::unique_ptr<QMessageBox> box_;
    TRegistration registration_;
};
