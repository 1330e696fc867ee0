#pragma once
// The points of one plot channel: a ring of a set size that drops its oldest point when full. Storage grows
// with the points (a ring of a million points holding ten costs ten), and the points are kept as parallel arrays
// so that painting can walk them as at most two contiguous spans.
#include <cstdint>
#include <vector>

namespace scada {

enum class PointKind : uint8_t { Normal, Null, Empty };

class PointRing {
public:
    static constexpr int kDefaultCapacity = 1'000'000;

    explicit PointRing(int capacity = kDefaultCapacity);

    int capacity() const { return capacity_; }
    // Keeps the newest points that fit.
    void setCapacity(int capacity);
    int size() const { return count_; }
    bool empty() const { return count_ == 0; }
    void append(double x, double y, PointKind kind = PointKind::Normal);
    void clear();
    // Room for `more` points beyond those held (never beyond the capacity), so that a batch grows the storage once.
    void reserveMore(int more);
    // Appends a batch of points (arrays of equal length), as append() one by one would. An empty ring takes the
    // arrays over as its storage: a day of points read from a file is not copied a second time.
    void appendAll(std::vector<double> &&xs, std::vector<double> &&ys, std::vector<uint8_t> &&kinds);

    // Point i, 0 being the oldest kept.
    double x(int i) const { return xs_[slot(i)]; }
    double y(int i) const { return ys_[slot(i)]; }
    PointKind kind(int i) const { return PointKind(kinds_[slot(i)]); }

    // True while every point was appended at an X not below the one before it (the usual case of a trend).
    bool xAscending() const { return ascending_; }
    // Null and empty points held (a Y that is not a finite number is stored as a null point).
    int specialCount() const { return special_; }

    struct Span {
        const double *x = nullptr;
        const double *y = nullptr;
        const uint8_t *kind = nullptr;
        int size = 0;
    };
    // The points oldest first as two contiguous runs (the second is empty until the ring wraps).
    Span firstSpan() const;
    Span secondSpan() const;

private:
    int slot(int i) const
    {
        const int s = head_ + i;
        return s >= int(xs_.size()) ? s - int(xs_.size()) : s;
    }

    std::vector<double> xs_, ys_;
    std::vector<uint8_t> kinds_;
    int capacity_;
    int head_ = 0; // slot of the oldest point once the storage is full
    int count_ = 0;
    bool ascending_ = true;
    int special_ = 0;
};

} // namespace scada
