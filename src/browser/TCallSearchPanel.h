#pragma once
// "Search all days": the search panel of the database window, without its widgets. It holds the query the
// panel's fields make, runs it on a thread of its own (the window never waits for the index) and is the
// table model of the results: Day, Start, Channel, Length, Number, Comment, Source. The rows come a page at a
// time (canFetchMore/fetchMore), with the total count of the search.
//
// A change of the fields restarts the search after a short pause (typing runs one search, not one per key);
// an answer to a query that has been replaced meanwhile is dropped. Opening a row (double click, Enter) shows
// the call's day in the database window with its row current; Play and Export work on it there.

#include "db/DbMode.h"
#include "search/ICallIndex.h"

#include <QAbstractTableModel>
#include <QTimer>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class TCallSearchPanel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColDay, ColStart, ColChannel, ColLength, ColTelNo, ColComment, ColSource, ColumnCount };
    static constexpr int kPageSize = 100;
    // Milliseconds between the last change of a field and the search.
    static constexpr int kTypingPauseMs = 300;

    // index: the call index to ask (nullptr while there is none).
    explicit TCallSearchPanel(std::function<ICallIndex*()> index, QObject* parent = nullptr);
    ~TCallSearchPanel() override;

    // The query of the fields; limit and offset are the panel's own.
    const TCallQuery& Query() const { return query_; }
    // Takes new field values and searches after the typing pause.
    void SetQuery(const TCallQuery& query);
    // Searches now with the fields as they are (the "Search" button, Enter).
    void SearchNow();

    const TCallHit* Hit(int row) const;
    qint64 Total() const { return total_; }
    bool Searching() const { return pending_ > 0; }
    // The status line of the panel: "N of TOTAL calls", "Searching...", "the index is being rebuilt", an error.
    QString StatusText() const;

    // Opens the row's call in the database window (set by the wiring).
    std::function<bool(TDbMode mode, const QDate& day, uint32_t recNo)> OpenCall;
    static TDbMode ModeOf(TCallSourceKind kind);
    bool Open(int row);
    // The day a hit belongs to: its table's day, for the archive the day of its start.
    static QDate DayOf(const TCallHit& hit);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Column titles and texts follow the language.
    void Retranslate();

Q_SIGNALS:
    // The status text changed (a search started, a page came, the index answered that it cannot).
    void StatusChanged();

private:
    std::function<ICallIndex*()> index_;
    TCallQuery query_;
    QTimer typingPause_;
    std::vector<TCallHit> hits_;
    qint64 total_ = -1;
    quint64 generation_ = 0; // the search the rows belong to
    int pending_ = 0; // pages asked and not answered
    bool pageAsked_ = false; // a page beyond the first is on its way
    TCallResult::State state_ = TCallResult::State::Ready;
    QString error_;

    // A search for the worker, and its answer for the main thread.
    struct TAsked {
        ICallIndex* index = nullptr;
        TCallQuery query;
        quint64 generation = 0;
    };
    struct TAnswer {
        quint64 generation = 0;
        int offset = 0;
        TCallResult result;
    };
    // The searches run on a thread of the panel's own, one at a time, and both ways go through lock_: a search
    // asked while another runs waits in asked_ (a later one takes its place), answers wait in answers_, and
    // only a wake-up without data goes through Qt's event queue. The thread ends with the panel.
    std::mutex lock_;
    std::condition_variable wake_;
    std::optional<TAsked> asked_;
    std::vector<TAnswer> answers_;
    bool stopping_ = false;
    std::thread worker_;

    void ask(int offset, bool withTotal);
    void work();
    // On the main thread: every answer handed over so far.
    void takeAnswers();
    void answer(quint64 generation, int offset, TCallResult result);
};
