#include "browser/TCallSearchPanel.h"

#include "db/DateTimeFormat.h"
#include "i18n/NumberLocale.h"
#include "i18n/Plural.h"
#include "i18n/TDict.h"
#include "search/CallSources.h"

#include <QMetaObject>
#include <cmath>

namespace {

QString tr8(const char* text)
{
    return Dict().Translate(QString::fromUtf8(text));
}

QString lengthText(int seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

TCallSearchPanel::TCallSearchPanel(std::function<ICallIndex*()> index, QObject* parent)
    : QAbstractTableModel(parent)
    , index_(std::move(index))
{
    query_.limit = kPageSize;
    typingPause_.setSingleShot(true);
    typingPause_.setInterval(kTypingPauseMs);
    connect(&typingPause_, &QTimer::timeout, this, &TCallSearchPanel::SearchNow);
}

TCallSearchPanel::~TCallSearchPanel()
{
    // A search still running ends first; the wake-ups it posted to this object go with it.
    {
        const std::lock_guard lock(lock_);
        stopping_ = true;
        asked_.reset();
    }
    wake_.notify_one();
    if (worker_.joinable())
        worker_.join();
}

void TCallSearchPanel::SetQuery(const TCallQuery& query)
{
    query_ = query;
    query_.limit = kPageSize;
    query_.offset = 0;
    typingPause_.start();
}

void TCallSearchPanel::SearchNow()
{
    typingPause_.stop();
    ++generation_;
    beginResetModel();
    hits_.clear();
    total_ = -1;
    endResetModel();
    pending_ = 0;
    pageAsked_ = false;
    error_.clear();
    state_ = TCallResult::State::Ready;
    ask(0, true);
}

void TCallSearchPanel::ask(int offset, bool withTotal)
{
    ICallIndex* index = index_ ? index_() : nullptr;
    if (!index) {
        state_ = TCallResult::State::Failed;
        error_ = tr8("There is no call index yet; it is made when the recorder starts");
        Q_EMIT StatusChanged();
        return;
    }
    TCallQuery q = query_;
    q.offset = offset;
    q.limit = kPageSize;
    q.withTotal = withTotal;
    ++pending_;
    Q_EMIT StatusChanged();
    {
        // A search that has been replaced before it started is not run at all.
        const std::lock_guard lock(lock_);
        asked_ = TAsked{index, q, generation_};
    }
    wake_.notify_one();
    if (!worker_.joinable())
        worker_ = std::thread(&TCallSearchPanel::work, this);
}

void TCallSearchPanel::work()
{
    std::unique_lock lock(lock_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || asked_; });
        if (stopping_)
            return;
        const TAsked asked = std::move(*asked_);
        asked_.reset();
        lock.unlock();
        TAnswer done{asked.generation, asked.query.offset, asked.index->Query(asked.query)};
        lock.lock();
        answers_.push_back(std::move(done));
        QMetaObject::invokeMethod(this, &TCallSearchPanel::takeAnswers, Qt::QueuedConnection);
    }
}

void TCallSearchPanel::takeAnswers()
{
    std::vector<TAnswer> taken;
    {
        const std::lock_guard lock(lock_);
        taken.swap(answers_);
    }
    for (TAnswer& a : taken)
        answer(a.generation, a.offset, std::move(a.result));
}

void TCallSearchPanel::answer(quint64 generation, int offset, TCallResult result)
{
    if (generation != generation_)
        return; // the answer of a search that was replaced
    pending_ = std::max(0, pending_ - 1);
    pageAsked_ = false;
    state_ = result.state;
    error_ = result.error;
    if (result.total >= 0)
        total_ = result.total;
    if (result.state == TCallResult::State::Ready && offset == int(hits_.size()) && !result.hits.empty()) {
        beginInsertRows({}, int(hits_.size()), int(hits_.size() + result.hits.size()) - 1);
        for (TCallHit& h : result.hits)
            hits_.push_back(std::move(h));
        endInsertRows();
    }
    Q_EMIT StatusChanged();
}

QString TCallSearchPanel::StatusText() const
{
    if (state_ == TCallResult::State::Rebuilding)
        return tr8("The index is being rebuilt; search again in a moment");
    if (state_ == TCallResult::State::Failed)
        return error_;
    if (pending_ > 0 && hits_.empty())
        return tr8("Searching...");
    if (total_ < 0)
        return {};
    // The noun follows the whole count ("1 из 21 звонка", "5 из 25 звонков").
    const QLocale numbers = NumberLocale();
    return PluralForm(tr8("%1 of %2 call|%1 of %2 calls"), total_)
        .arg(numbers.toString(qint64(hits_.size())), numbers.toString(total_));
}

const TCallHit* TCallSearchPanel::Hit(int row) const
{
    return row >= 0 && row < int(hits_.size()) ? &hits_[size_t(row)] : nullptr;
}

QDate TCallSearchPanel::DayOf(const TCallHit& hit)
{
    const QDate day = CallSources::DayOfTable(hit.table.path);
    if (day.isValid())
        return day;
    return QDate(1899, 12, 30).addDays(qint64(std::floor(hit.row.startTime)));
}

TDbMode TCallSearchPanel::ModeOf(TCallSourceKind kind)
{
    switch (kind) {
    case TCallSourceKind::Main: return TDbMode::Main;
    case TCallSourceKind::Backup: return TDbMode::Backup;
    case TCallSourceKind::Archive: return TDbMode::Archive;
    }
    return TDbMode::Main;
}

bool TCallSearchPanel::Open(int row)
{
    const TCallHit* hit = Hit(row);
    if (!hit || !OpenCall)
        return false;
    return OpenCall(ModeOf(hit->table.kind), DayOf(*hit), hit->row.recNo);
}

int TCallSearchPanel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(hits_.size());
}

int TCallSearchPanel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TCallSearchPanel::data(const QModelIndex& index, int role) const
{
    const TCallHit* hit = Hit(index.row());
    if (!hit)
        return {};
    if (role == Qt::TextAlignmentRole)
        return index.column() == ColChannel || index.column() == ColLength ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                                           : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case ColDay: return DayOf(*hit).toString(QStringLiteral("dd.MM.yy"));
    case ColStart: return DateTimeFormat::Format(QStringLiteral("hh:nn:ss"), hit->row.startTime);
    case ColChannel: return hit->row.channel;
    case ColLength: return lengthText(hit->row.lenSeconds);
    case ColTelNo: return hit->row.telNo;
    case ColComment: return hit->row.comment;
    case ColSource:
        switch (hit->table.kind) {
        case TCallSourceKind::Main: return tr8("Main database");
        case TCallSourceKind::Backup: return tr8("BackUp");
        case TCallSourceKind::Archive: return tr8("Archive");
        }
    }
    return {};
}

QVariant TCallSearchPanel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const titles[] = {"Day", "Start time", "Channel", "Length", "Tel. number", "Comment", "Source"};
    return section >= 0 && section < ColumnCount ? tr8(titles[section]) : QVariant();
}

bool TCallSearchPanel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !pageAsked_ && total_ > qint64(hits_.size()) && state_ == TCallResult::State::Ready;
}

void TCallSearchPanel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    pageAsked_ = true;
    ask(int(hits_.size()), false);
}

void TCallSearchPanel::Retranslate()
{
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    if (!hits_.empty())
        Q_EMIT dataChanged(index(0, 0), index(int(hits_.size()) - 1, ColumnCount - 1));
    Q_EMIT StatusChanged();
}
