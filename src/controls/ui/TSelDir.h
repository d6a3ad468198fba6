#pragma once
// TSelDir: choose a folder from a list of disks (mounted file systems) and a folder outline, or type its path.
// A folder handed in that does not exist is created first. OK hands back the chosen folder with a trailing
// separator, cut to the caller's length; "Cancel" leaves it unchanged. A typed path that does not exist is
// created only when the user agrees.

#include <QDialog>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QComboBox;
class QFileSystemModel;
class QLineEdit;
class QTreeView;

class TSelDirWindow : public QDialog {
    Q_OBJECT
public:
    explicit TSelDirWindow(QWidget* parent = nullptr);
    void SetFolder(const QString& folder);
    QString Folder() const;
    QLineEdit* PathEdit() const { return path_; }
    // Asks whether a missing folder is to be created (a Yes/No box unless replaced, e.g. by a test).
    std::function<bool(const QString& question)> AskCreate;

    void accept() override;

private:
    QComboBox* disks_ = nullptr;
    QTreeView* outline_ = nullptr;
    QFileSystemModel* model_ = nullptr;
    QLineEdit* path_ = nullptr;
};

class TSelDir : public QObject {
    Q_OBJECT
public:
    explicit TSelDir(QObject* parent = nullptr);
    ~TSelDir() override;

    QString Title = QStringLiteral("Select Directory");
    QString Directory;
    int Lang = 0;

    bool Execute(const QString& title, QString& folder, int maxLength);
    TSelDirWindow* OpenWindow() const { return open_; }

private:
    TSelDirWindow* open_ = nullptr;
};
