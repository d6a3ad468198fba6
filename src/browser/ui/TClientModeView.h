#pragma once
// The client mode's dialogs over its core (TClientMode): the question before entering, the open-file dialog of
// the server's configuration file, the folder question for a packed ring that cannot be found, the error and
// information boxes, and the message that closes itself when the server's folder is lost or found again. F1 in
// the file dialogs opens the help topic.

#include "browser/ClientMode.h"

#include <QObject>
#include <QPointer>

class QFileDialog;
class QWidget;
class TTermMsg;

class TClientModeView : public QObject, private IClientModeDialogs {
    Q_OBJECT
public:
    explicit TClientModeView(TClientMode& core, QWidget* dialogParent = nullptr);
    ~TClientModeView() override;

    // The dialogs as they are shown (made for one question; the caller owns them).
    static QFileDialog* MakeServerFileDialog(QWidget* parent, const QString& title, const QString& firstFolder,
                                             const QString& filter);
    static QFileDialog* MakeFolderDialog(QWidget* parent, const QString& firstFolder);
    static constexpr const char* HelpTopic = "6_5.htm";

private:
    bool Confirm(const QString& question) override;
    QString AskServerFile(const QString& title, const QString& firstFolder, const QString& filter) override;
    QString AskFolderFile(const QString& firstFolder) override;
    void Inform(const QString& text) override;
    void ShowError(const QString& text) override;
    QWidget* owner() const;
    TClientMode& core_;
    QPointer<QWidget> parent_;
    TTermMsg* termMsg_ = nullptr;
    TRegistration registration_;
};
