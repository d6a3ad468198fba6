#pragma once
// "Search all days": the search panel's window. Its fields make the query of the panel's core
// (TCallSearchPanel), whose rows the table shows a page at a time; a double click or Enter opens the call's
// day in the database window with its row current, "Play" and "Export as WAV" open it and act on it there.

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimeEdit;
class TCallSearchPanel;
class Tfrm_SvDbGr;

class TCallSearchWindow : public QWidget {
    Q_OBJECT
public:
    // Takes the panel core as its child (freed with the window).
    TCallSearchWindow(TCallSearchPanel& panel, Tfrm_SvDbGr* database, QWidget* parent = nullptr);

    TCallSearchPanel& Panel() const { return panel_; }
    // Shows the window with the text box focused; the first showing searches at once.
    void ShowPanel();
    void Retranslate();

    QLineEdit* TextBox() const { return text_; }
    QLineEdit* NumberBox() const { return telNo_; }
    QCheckBox* NumberPrefix() const { return telNoPrefix_; }
    QCheckBox* AtLeast() const { return minOn_; }
    QCheckBox* NewestFirst() const { return newestFirst_; }
    QTableView* Results() const { return results_; }
    QLabel* Status() const { return status_; }

private:
    TCallSearchPanel& panel_;
    Tfrm_SvDbGr* database_;
    QCheckBox* fromOn_;
    QDateTimeEdit* from_;
    QCheckBox* toOn_;
    QDateTimeEdit* to_;
    QLineEdit* channels_;
    QCheckBox* minOn_;
    QTimeEdit* minLen_;
    QCheckBox* maxOn_;
    QTimeEdit* maxLen_;
    QLineEdit* telNo_;
    QCheckBox* telNoPrefix_;
    QLineEdit* text_;
    QComboBox* textMode_;
    QComboBox* comment_;
    QComboBox* number_;
    QCheckBox* newestFirst_;
    QPushButton* search_;
    QPushButton* open_;
    QPushButton* play_;
    QPushButton* export_;
    QTableView* results_;
    QLabel* status_;
    QLabel* labels_[5] = {};
    bool searched_ = false;

    void fieldsChanged();
    bool openCurrent();
};
